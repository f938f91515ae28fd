;  Created by Tarvolin 0.3

MsgDivisionBegin A Normal . Group A

MsgArea A1
        ACS             Normal
        Desc            5020-828.FORWARDS
        Path            K:\POST\5020-828\FORWARDS
        Tag             5020-828.FORWARDS
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A2
        ACS             Normal
        Desc            5020-828.LOCAL
        Path            K:\POST\5020-828\LOCAL
        Tag             5020-828.LOCAL
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A3
        ACS             Normal
        Desc            5020-828.OFFICIAL
        Path            K:\POST\5020-828\OFFICIAL
        Tag             5020-828.OFFICIAL
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A4
        ACS             Normal
        Desc            5020-828.TEST
        Path            K:\POST\5020-828\TEST
        Tag             5020-828.TEST
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A5
        ACS             Normal
        Desc            RU.JNODE
        Path            K:\POST\RU\JNODE
        Tag             RU.JNODE
        Style           Squish Pub Echo 
End MsgArea

MsgArea A6
        ACS             Normal
        Desc            TOCHLAB.LOCAL
        Path            K:\POST\TOCHLAB\LOCAL
        Tag             TOCHLAB.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A7
        ACS             Normal
        Desc            NODEX.LOCAL
        Path            K:\POST\NODEX\LOCAL
        Tag             NODEX.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A8
        ACS             Normal
        Desc            WELCOME.FIDO
        Path            K:\POST\WELCOME\FIDO
        Tag             WELCOME.FIDO
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A9
        ACS             Normal
        Desc            PUSHKIN.LOCAL
        Path            K:\POST\PUSHKIN\LOCAL
        Tag             PUSHKIN.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A10
        ACS             Normal
        Desc            RU.VORKOSIGAN
        Path            K:\POST\RU\VORKOSIGAN
        Tag             RU.VORKOSIGAN
        Style           *.MSG Pub Echo 
End MsgArea

MsgArea A11
        ACS             Normal
        Desc            INTERBONE.TALKS
        Path            K:\POST\INTRBONE\TALKS
        Tag             INTERBONE.TALKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A12
        ACS             Normal
        Desc            INTERBONE.SYSOP
        Path            K:\POST\INTRBONE\SYSOP
        Tag             INTERBONE.SYSOP
        Style           Squish Pub Echo 
End MsgArea

MsgArea A13
        ACS             Normal
        Desc            INTERBONE.COORD
        Path            K:\POST\INTRBONE\COORD
        Tag             INTERBONE.COORD
        Style           Squish Pub Echo 
End MsgArea

MsgArea A14
        ACS             Normal
        Desc            SMOLENSK.HUNGLER
        Path            K:\POST\SMOLENSK\HUNGLER
        Tag             SMOLENSK.HUNGLER
        Style           Squish Pub Echo 
End MsgArea

MsgArea A15
        ACS             Normal
        Desc            PVT.CAT.STORY
        Path            K:\POST\PVT\CAT\STORY
        Tag             PVT.CAT.STORY
        Style           Squish Pub Echo 
End MsgArea

MsgArea A16
        ACS             Normal
        Desc            MO.JOB.TALK
        Path            K:\POST\MO\JOB\TALK
        Tag             MO.JOB.TALK
        Style           Squish Pub Echo 
End MsgArea

MsgArea A17
        ACS             Normal
        Desc            RU.FTN.DEVELOP
        Path            K:\POST\RU\FTN\DEVELOP
        Tag             RU.FTN.DEVELOP
        Style           Squish Pub Echo 
End MsgArea

MsgArea A18
        ACS             Normal
        Desc            SU.IP.POINT
        Path            K:\POST\SU\IP\POINT
        Tag             SU.IP.POINT
        Style           Squish Pub Echo 
End MsgArea

MsgArea A19
        ACS             Normal
        Desc            RU.LINEAGE
        Path            K:\POST\RU\LINEAGE
        Tag             RU.LINEAGE
        Style           Squish Pub Echo 
End MsgArea

MsgArea A20
        ACS             Normal
        Desc            ROO.TEST
        Path            K:\POST\ROO\TEST
        Tag             ROO.TEST
        Style           Squish Pub Echo 
End MsgArea

MsgArea A21
        ACS             Normal
        Desc            1641.AUTOTEST
        Path            K:\POST\1641\AUTOTEST
        Tag             1641.AUTOTEST
        Style           Squish Pub Echo 
End MsgArea

MsgArea A22
        ACS             Normal
        Desc            ROO.FILTERED
        Path            K:\POST\ROO\FILTERED
        Tag             ROO.FILTERED
        Style           Squish Pub Echo 
End MsgArea

MsgArea A23
        ACS             Normal
        Desc            ROO.LOCAL
        Path            K:\POST\ROO\LOCAL
        Tag             ROO.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A24
        ACS             Normal
        Desc            1042.LINKS.PROBLEM
        Path            K:\POST\1042\LINKS\PROBLEM
        Tag             1042.LINKS.PROBLEM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A25
        ACS             Normal
        Desc            ROO.ROBOTS.LOC
        Path            K:\POST\ROO\ROBOTS\LOC
        Tag             ROO.ROBOTS.LOC
        Style           Squish Pub Echo 
End MsgArea

MsgArea A26
        ACS             Normal
        Desc            ROO.STATS
        Path            K:\POST\ROO\STATS
        Tag             ROO.STATS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A27
        ACS             Normal
        Desc            RU.HELGOR
        Path            K:\POST\RU\HELGOR
        Tag             RU.HELGOR
        Style           Squish Pub Echo 
End MsgArea

MsgArea A28
        ACS             Normal
        Desc            SU.SF&F.FANDOM
        Path            K:\POST\SU\SFF\FANDOM
        Tag             SU.SF&F.FANDOM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A29
        ACS             Normal
        Desc            RU.GOLDED
        Path            K:\POST\RU\GOLDED
        Tag             RU.GOLDED
        Style           Squish Pub Echo 
End MsgArea

MsgArea A30
        ACS             Normal
        Desc            1754.ROBOTS
        Path            K:\POST\1754\ROBOTS
        Tag             1754.ROBOTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A31
        ACS             Normal
        Desc            FAR.SUPPORT
        Path            K:\POST\FAR\SUPPORT
        Tag             FAR.SUPPORT
        Style           Squish Pub Echo 
End MsgArea

MsgArea A32
        ACS             Normal
        Desc            RU.LINUX.CHAINIK
        Path            K:\POST\RU\LINUX\CHAINIK
        Tag             RU.LINUX.CHAINIK
        Style           Squish Pub Echo 
End MsgArea

MsgArea A33
        ACS             Normal
        Desc            RU.JUNG
        Path            K:\POST\RU\JUNG
        Tag             RU.JUNG
        Style           Squish Pub Echo 
End MsgArea

MsgArea A34
        ACS             Normal
        Desc            1641.OFFICIAL
        Path            K:\POST\1641\OFFICIAL
        Tag             1641.OFFICIAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A35
        ACS             Normal
        Desc            1641.LOCAL
        Path            K:\POST\1641\LOCAL
        Tag             1641.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A36
        ACS             Normal
        Desc            1641.ROBOTS
        Path            K:\POST\1641\ROBOTS
        Tag             1641.ROBOTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A37
        ACS             Normal
        Desc            MO.JOB
        Path            K:\POST\MO\JOB
        Tag             MO.JOB
        Style           Squish Pub Echo 
End MsgArea

MsgArea A38
        ACS             Normal
        Desc            RU.VIDEO
        Path            K:\POST\RU\VIDEO
        Tag             RU.VIDEO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A39
        ACS             Normal
        Desc            R50.SYSOP
        Path            K:\POST\R50\SYSOP
        Tag             R50.SYSOP
        Style           Squish Pub Echo 
End MsgArea

MsgArea A40
        ACS             Normal
        Desc            RU.HARRY.POTTER
        Path            K:\POST\RU\HARRY\POTTER
        Tag             RU.HARRY.POTTER
        Style           Squish Pub Echo 
End MsgArea

MsgArea A41
        ACS             Normal
        Desc            RU.OLDIE
        Path            K:\POST\RU\OLDIE
        Tag             RU.OLDIE
        Style           Squish Pub Echo 
End MsgArea

MsgArea A42
        ACS             Normal
        Desc            RU.LUDENY
        Path            K:\POST\RU\LUDENY
        Tag             RU.LUDENY
        Style           Squish Pub Echo 
End MsgArea

MsgArea A43
        ACS             Normal
        Desc            RU.NASHERADIO.MP3
        Path            K:\POST\RU\NASHE\RADIO\MP3
        Tag             RU.NASHERADIO.MP3
        Style           Squish Pub Echo 
End MsgArea

MsgArea A44
        ACS             Normal
        Desc            RU.BLACK.HUMOR
        Path            K:\POST\RU\BLACK\HUMOR
        Tag             RU.BLACK.HUMOR
        Style           Squish Pub Echo 
End MsgArea

MsgArea A45
        ACS             Normal
        Desc            RU.GAME.DOOM
        Path            K:\POST\RU\GAME\DOOM
        Tag             RU.GAME.DOOM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A46
        ACS             Normal
        Desc            RU.MILITARY
        Path            K:\POST\RU\MILITARY
        Tag             RU.MILITARY
        Style           Squish Pub Echo 
End MsgArea

MsgArea A47
        ACS             Normal
        Desc            MO.NASHE.RADIO
        Path            K:\POST\MO\NASHE\RADIO
        Tag             MO.NASHE.RADIO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A48
        ACS             Normal
        Desc            R50.BONE
        Path            K:\POST\R50\BONE
        Tag             R50.BONE
        Style           Squish Pub Echo 
End MsgArea

MsgArea A49
        ACS             Normal
        Desc            SU.BOOKS
        Path            K:\POST\SU\BOOKS
        Tag             SU.BOOKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A50
        ACS             Normal
        Desc            RU.ANTISEX
        Path            K:\POST\RU\ANTISEX
        Tag             RU.ANTISEX
        Style           Squish Pub Echo 
End MsgArea

MsgArea A51
        ACS             Normal
        Desc            STEN.ROBOTS
        Path            K:\POST\STEN\ROBOTS
        Tag             STEN.ROBOTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A52
        ACS             Normal
        Desc            STEN.LOCAL
        Path            K:\POST\STEN\LOCAL
        Tag             STEN.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A53
        ACS             Normal
        Desc            1754.LOCAL
        Path            K:\POST\1754\LOCAL
        Tag             1754.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A54
        ACS             Normal
        Desc            MO.BABKA
        Path            K:\POST\MO\BABKA
        Tag             MO.BABKA
        Style           Squish Pub Echo 
End MsgArea

MsgArea A55
        ACS             Normal
        Desc            NETWORK.LOCAL
        Path            K:\POST\NETWORK\LOCAL
        Tag             NETWORK.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A56
        ACS             Normal
        Desc            NETWORK.ROBOTS
        Path            K:\POST\NETWORK\ROBOTS
        Tag             NETWORK.ROBOTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A57
        ACS             Normal
        Desc            AURA.LOCAL
        Path            K:\POST\AURA\LOCAL
        Tag             AURA.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A58
        ACS             Normal
        Desc            SU.TOSHIBA.NOTEBOOKS
        Path            K:\POST\RU\TOSHIBA\NOTEBOOK
        Tag             SU.TOSHIBA.NOTEBOOKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A59
        ACS             Normal
        Desc            FRIENDS.LOCAL
        Path            K:\POST\FRIENDS\LOCAL
        Tag             FRIENDS.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A60
        ACS             Normal
        Desc            aura.robots
        Path            K:\POST\AURA\ROBOTS
        Tag             aura.robots
        Style           Squish Pub Echo 
End MsgArea

MsgArea A61
        ACS             Normal
        Desc            $CRACK$.TALKS
        Path            K:\POST\$CRACK$\TALKS
        Tag             $CRACK$.TALKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A62
        ACS             Normal
        Desc            SU.BOOKS.HARRY.POTTER
        Path            K:\POST\SU\BOOKS\HARRY\POTTER
        Tag             SU.BOOKS.HARRY.POTTER
        Style           Squish Pub Echo 
End MsgArea

MsgArea A63
        ACS             Normal
        Desc            RU.FILM
        Path            K:\POST\RU\FILM
        Tag             RU.FILM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A64
        ACS             Normal
        Desc            RU.LEM
        Path            K:\POST\RU\LEM
        Tag             RU.LEM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A65
        ACS             Normal
        Desc            RU.CINICK
        Path            K:\POST\RU\CINICK
        Tag             RU.CINICK
        Style           Squish Pub Echo 
End MsgArea

MsgArea A66
        ACS             Normal
        Desc            MO.ANTI.DOG
        Path            K:\POST\MO\ANTI\DOG
        Tag             MO.ANTI.DOG
        Style           Squish Pub Echo 
End MsgArea

MsgArea A67
        ACS             Normal
        Desc            828.FORWARDS
        Path            K:\POST\828\FORWARDS
        Tag             828.FORWARDS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A68
        ACS             Normal
        Desc            RU.CATS
        Path            K:\POST\RU\CATS
        Tag             RU.CATS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A69
        ACS             Normal
        Desc            RU.FIDONET.DIGEST
        Path            K:\POST\RU\FIDONET\DIGEST
        Tag             RU.FIDONET.DIGEST
        Style           Squish Pub Echo 
End MsgArea

MsgArea A70
        ACS             Normal
        Desc            FLUID.REPORTS
        Path            K:\POST\FLUID\REPORTS
        Tag             FLUID.REPORTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A71
        ACS             Normal
        Desc            FLUID.INFO
        Path            K:\POST\FLUID\INFO
        Tag             FLUID.INFO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A72
        ACS             Normal
        Desc            FLUID.LOCAL
        Path            K:\POST\FLUID\LOCAL
        Tag             FLUID.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A73
        ACS             Normal
        Desc            RU.PELEVIN
        Path            K:\POST\RU\PELEVIN
        Tag             RU.PELEVIN
        Style           Squish Pub Echo 
End MsgArea

MsgArea A74
        ACS             Normal
        Desc            2160.OFFICIAL
        Path            K:\POST\2160\OFFICIAL
        Tag             2160.OFFICIAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A75
        ACS             Normal
        Desc            RU.KINO-NOT-FOR-ALL
        Path            K:\POST\RU\KINO-NOT
        Tag             RU.KINO-NOT-FOR-ALL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A76
        ACS             Normal
        Desc            828.ABUSE
        Path            K:\POST\828\ABUSE
        Tag             828.ABUSE
        Style           Squish Pub Echo 
End MsgArea

MsgArea A77
        ACS             Normal
        Desc            2160.LOCAL
        Path            K:\POST\2160\LOCAL
        Tag             2160.LOCAL
        Style           Squish Pub Echo 
End MsgArea

MsgArea A78
        ACS             Normal
        Desc            OBEC.FILTERED
        Path            K:\POST\OBEC\FILTERED
        Tag             OBEC.FILTERED
        Style           Squish Pub Echo 
End MsgArea

MsgArea A79
        ACS             Normal
        Desc            N5020.CRISIS
        Path            K:\POST\N5020\CRISIS
        Tag             N5020.CRISIS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A80
        ACS             Normal
        Desc            $CRACK$
        Path            K:\POST\$CRACK$
        Tag             $CRACK$
        Style           Squish Pub Echo 
End MsgArea

MsgArea A81
        ACS             Normal
        Desc            N5020.SYSOP.INFO
        Path            K:\POST\N5020\SYSOP\INFO
        Tag             N5020.SYSOP.INFO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A82
        ACS             Normal
        Desc            RU.PHOTO
        Path            K:\POST\RU\PHOTO
        Tag             RU.PHOTO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A83
        ACS             Normal
        Desc            RU.STEPHENKING
        Path            K:\POST\RU\STEPHENK\ING
        Tag             RU.STEPHENKING
        Style           Squish Pub Echo 
End MsgArea

MsgArea A84
        ACS             Normal
        Desc            SU.BOOKS.TEXT
        Path            K:\POST\SU\BOOKS\TEXT
        Tag             SU.BOOKS.TEXT
        Style           Squish Pub Echo 
End MsgArea

MsgArea A85
        ACS             Normal
        Desc            2160.ROBOTS
        Path            K:\POST\2160\ROBOTS
        Tag             2160.ROBOTS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A86
        ACS             Normal
        Desc            HUMOR.FILTERED
        Path            K:\POST\HUMOR\FILTERED
        Tag             HUMOR.FILTERED
        Style           Squish Pub Echo 
End MsgArea

MsgArea A87
        ACS             Normal
        Desc            N5020.SYSOP
        Path            K:\POST\N5020\SYSOP
        Tag             N5020.SYSOP
        Style           Squish Pub Echo 
End MsgArea

MsgArea A88
        ACS             Normal
        Desc            N5020.LINKS
        Path            K:\POST\N5020\LINKS
        Tag             N5020.LINKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A89
        ACS             Normal
        Desc            OBEC.3BOH
        Path            K:\POST\OBEC\3BOH
        Tag             OBEC.3BOH
        Style           Squish Pub Echo 
End MsgArea

MsgArea A90
        ACS             Normal
        Desc            OBEC.PACTET
        Path            K:\POST\OBEC\PACTET
        Tag             OBEC.PACTET
        Style           Squish Pub Echo 
End MsgArea

MsgArea A91
        ACS             Normal
        Desc            828.PHOTO
        Path            K:\POST\828\PHOTO
        Tag             828.PHOTO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A92
        ACS             Normal
        Desc            828.TEST
        Path            K:\POST\828\TEST
        Tag             828.TEST
        Style           Squish Pub Echo 
End MsgArea

MsgArea A93
        ACS             Normal
        Desc            828.RO
        Path            K:\POST\828\RO
        Tag             828.RO
        Style           Squish Pub Echo 
End MsgArea

MsgArea A94
        ACS             Normal
        Desc            828.linux
        Path            k:\post\828\linux
        Tag             828.linux
        Style           Squish Pub Echo 
End MsgArea

MsgArea A95
        ACS             Normal
        Desc            828.JABBER
        Path            k:\post\828\jabber
        Tag             828.JABBER
        Style           Squish Pub Echo 
End MsgArea

MsgArea A96
        ACS             Normal
        Desc            828.Local
        Path            k:\post\828\local
        Tag             828.Local
        Style           Squish Pub Echo 
End MsgArea

MsgArea A97
        ACS             Normal
        Desc            828.WOMAN.ABOUT
        Path            k:\post\828\woman
        Tag             828.WOMAN.ABOUT
        Style           Squish Pub Echo 
End MsgArea

MsgArea A98
        ACS             Normal
        Desc            828.PIDOROFF.DISCUSS
        Path            k:\post\828\pidoroff
        Tag             828.PIDOROFF.DISCUSS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A99
        ACS             Normal
        Desc            828.Official
        Path            k:\post\828\offic
        Tag             828.Official
        Style           Squish Pub Echo 
End MsgArea

MsgArea A100
        ACS             Normal
        Desc            828.RSS.ITHAPPENS.RU
        Path            k:\post\828\ihr
        Tag             828.RSS.ITHAPPENS.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A101
        ACS             Normal
        Desc            828.RSS.CHTO.CHITAT
        Path            k:\post\828\icc
        Tag             828.RSS.CHTO.CHITAT
        Style           Squish Pub Echo 
End MsgArea

MsgArea A102
        ACS             Normal
        Desc            828.RSS.LLEO.ME
        Path            k:\post\828\lleome
        Tag             828.RSS.LLEO.ME
        Style           Squish Pub Echo 
End MsgArea

MsgArea A103
        ACS             Normal
        Desc            828.RSS.OPER.RU
        Path            k:\post\828\operru
        Tag             828.RSS.OPER.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A104
        ACS             Normal
        Desc            828.RSS.KUBIKUS.RU
        Path            k:\post\828\kubikus
        Tag             828.RSS.KUBIKUS.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A105
        ACS             Normal
        Desc            828.RSS.KUBNEWS.RU
        Path            k:\post\828\kubnews
        Tag             828.RSS.KUBNEWS.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A106
        ACS             Normal
        Desc            828.RSS.EXLERFILMS.RU
        Path            k:\post\828\exlefilm
        Tag             828.RSS.EXLERFILMS.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A107
        ACS             Normal
        Desc            828.RSS.SFSITE.COM
        Path            k:\post\828\sfsite
        Tag             828.RSS.SFSITE.COM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A108
        ACS             Normal
        Desc            828.RSS.FLIBUSTA.RU
        Path            k:\post\828\flibusta
        Tag             828.RSS.FLIBUSTA.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A109
        ACS             Normal
        Desc            828.RSS.NYTIMES.COM
        Path            k:\post\828\nytimes
        Tag             828.RSS.NYTIMES.COM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A110
        ACS             Normal
        Desc            828.RSS.BESTSELLERS.COM
        Path            k:\post\828\bestsel
        Tag             828.RSS.BESTSELLERS.COM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A111
        ACS             Normal
        Desc            828.RSS.FANTLAB.RU
        Path            k:\post\828\fant
        Tag             828.RSS.FANTLAB.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A112
        ACS             Normal
        Desc            828.RSS.TEST.RU
        Path            k:\post\828\rsst
        Tag             828.RSS.TEST.RU
        Style           Squish Pub Echo 
End MsgArea

MsgArea A113
        ACS             Normal
        Desc            828.RSS.NEWSCI.COM
        Path            k:\post\828\newsci
        Tag             828.RSS.NEWSCI.COM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A114
        ACS             Normal
        Desc            828.RSS.SCIMAG.COM
        Path            k:\post\828\scimag
        Tag             828.RSS.SCIMAG.COM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A115
        ACS             Normal
        Desc            828.Robots
        Path            k:\post\828\robot
        Tag             828.Robots
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

