;  Created by Tarvolin 0.3

MsgDivisionBegin A First

MsgArea A1
        ACS             Normal
        Desc            D
        Path            p 
        Origin          One
        Tag             T
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionBegin A Second

MsgArea A1
        ACS             Normal
        Desc            D
        Path            p 
        Origin          Two
        Tag             T
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

