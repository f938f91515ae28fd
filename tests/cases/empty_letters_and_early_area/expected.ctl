;  Created by Tarvolin 0.3

MsgDivisionBegin  

MsgArea 1
        ACS             
        Desc            
        Path            p0 
        Tag             
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionBegin A Alpha

MsgArea A1
        ACS             Normal
        Desc            Area A
        Path            p0 
        Origin          Origin A
        Tag             TA
        Style           Squish Pub Echo 
End MsgArea

MsgArea A2
        ACS             Normal
        Desc            Area A
        Path            pa 
        Origin          Origin A
        Tag             TA
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionEnd

