;  Created by Tarvolin 0.3

MsgDivisionBegin A Normal . Hobbies

MsgArea A1
        ACS             Normal
        Desc            Books and reading
        Path            c:\msg\books 
        Origin          . . The Hobby Board, hobby corner
        Tag             BOOKS
        Style           Squish Pub Echo 
End MsgArea

MsgArea A2
        ACS             Worthy
        Desc            Gardening
        Path            c:\msg\garden 
        Origin          . . The Hobby Board, hobby corner
        Tag             GARDEN
        Style           Squish Pub Echo 
End MsgArea

MsgArea A3
        ACS             Sysop
        Desc            Local chat
        Path            c:\msg\chat 
        Origin          . . The Hobby Board, hobby corner
        Tag             CHAT
        Style           Squish Pub Local
End MsgArea

MsgDivisionEnd

MsgDivisionBegin B Normal . Computers

MsgArea B1
        ACS             Normal
        Desc            PC questions and answers
        Path            c:\msg\pchelp 
        Origin          . . The Hobby Board, computer corner
        Tag             PCHELP
        Style           Squish Pub Echo ReadOnly
End MsgArea

MsgDivisionEnd

