;  Created by Tarvolin 0.3

MsgDivisionBegin A Division A

MsgArea A1
        ACS             
        Desc            First
        Path            pfirst 
        Origin          Origin A
        Tag             FIRST
        Style           Squish Pub Local
End MsgArea

MsgDivisionEnd

MsgDivisionBegin B Division B

MsgDivisionEnd

MsgDivisionBegin C Division C

MsgDivisionEnd

MsgDivisionBegin D Division D

MsgDivisionEnd

MsgDivisionBegin E Division E

MsgDivisionEnd

MsgDivisionBegin F Division F

MsgDivisionEnd

MsgDivisionBegin G Division G

MsgDivisionEnd

MsgDivisionBegin H Division H

MsgDivisionEnd

MsgDivisionBegin I Division I

MsgDivisionEnd

MsgDivisionBegin J Division J

MsgDivisionEnd

MsgDivisionBegin K Division K

MsgDivisionEnd

MsgDivisionBegin L Division L

MsgDivisionEnd

MsgDivisionBegin M Division M

MsgDivisionEnd

MsgDivisionBegin N Division N

MsgDivisionEnd

MsgDivisionBegin O Division O

MsgDivisionEnd

MsgDivisionBegin P Division P

MsgDivisionEnd

MsgDivisionBegin Q Division Q

MsgDivisionEnd

MsgDivisionBegin R Division R

MsgDivisionEnd

MsgDivisionBegin S Division S

MsgDivisionEnd

MsgDivisionBegin T Division T

MsgArea T1
        ACS             Transient
        Desc            Last
        Path            plast 
        Origin          Origin T
        Tag             LAST
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

