;  Created by Tarvolin 0.3

MsgDivisionBegin A Alpha

MsgArea A1
        ACS             Sysop
        Desc            Twins
        Path            one 
        Origin          Home
        Tag             TWIN
        Style           Squish Pub Local
End MsgArea

MsgArea A2
        ACS             Sysop
        Desc            Twins
        Path            two 
        Origin          Home
        Tag             TWIN
        Style           Squish Pub Echo ReadOnly
End MsgArea

MsgDivisionEnd

