;  Created by Tarvolin 0.3

MsgDivisionBegin a small

MsgArea a1
        ACS             Favored
        Desc            Small
        Path            psmall 
        Origin          o-small
        Tag             SMALL
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionBegin A capital

MsgArea A1
        ACS             Extra
        Desc            Big
        Path            pbig 
        Origin          o-capital
        Tag             BIG
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

