;  Created by Tarvolin 0.3

MsgDivisionBegin A Empty

MsgDivisionEnd

