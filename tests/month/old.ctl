;  Created by Tarvolin 0.3

MsgDivisionBegin A Normal . Hobbies

MsgArea A1
        ACS             Normal
        Desc            Books and reading
        Path            /msg/books
        Origin          . . The Hobby Board
        Tag             BOOKS
        Style           Squish Pub Echo 
        HiBit
        Renum Max 500
End MsgArea

MsgArea A2
        ACS             Normal
        Desc            Gardens and gardening
        Path            /msg/garden
        Origin          . . The Hobby Board
        Tag             GARDEN
        Style           Squish Pub Echo 
End MsgArea

MsgArea A3
        ACS             Normal
        Desc            RU.HUSKY
        Path            /msg/ruhusky
        Origin          . . The Hobby Board
        Tag             RU.HUSKY
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

Include local.ctl

MsgArea LOCAL
        ACS             Sysop
        Desc            Notes of the sysops
        Path            /msg/local
        Style           Squish Pub Local
End MsgArea


MsgDivisionBegin Z Normal . Computers

MsgArea Z1
        ACS             Normal
        Desc            ZX.SPECTRUM
        Path            /msg/zxspectrum
        Origin          . . The Hobby Board, computer corner
        Tag             ZX.SPECTRUM
        Style           Squish Pub Echo 
End MsgArea

MsgArea Z2
        ACS             Normal
        Desc            PCHELP
        Path            /msg/pchelp
        Origin          . . The Hobby Board, computer corner
        Tag             PCHELP
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

