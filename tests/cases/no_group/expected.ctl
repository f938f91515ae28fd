;  Created by Tarvolin 0.3

MsgDivisionBegin  

