;  Created by Tarvolin 0.3

MsgDivisionBegin C Normal . Computers

MsgArea C1
        ACS             Normal
        Desc            PC questions and answers
        Path            c:\msg\pchelp
        Origin          . . The Hobby Board, computer corner
        Tag             PCHELP
        Style           Squish Pub Echo 
End MsgArea

MsgArea C2
        ACS             Normal
        Desc            LINUX
        Path            c:\msg\linux
        Origin          . . The Hobby Board, computer corner
        Tag             LINUX
        Style           *.MSG Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionBegin A Normal . Group A

MsgArea A1
        ACS             Normal
        Desc            Books and reading
        Path            c:\msg\books
        Tag             BOOKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A2
        ACS             Normal
        Desc            Gardening
        Path            c:\msg\garden
        Tag             GARDEN
        Style           Squish Pub Echo 
End MsgArea

MsgArea A3
        ACS             Normal
        Desc            Local chat
        Path            c:\msg\chat
        Tag             CHAT
        Style           Squish Pub Local
End MsgArea

MsgDivisionEnd

