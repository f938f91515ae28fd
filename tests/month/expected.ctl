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
        Desc            GARDEN
        Path            /msg/garden
        Origin          . . The Hobby Board
        Tag             GARDEN
        Style           Squish Pub Echo 
End MsgArea

MsgArea A4
        ACS             Normal
        Desc            ZX.SPECTRUM
        Path            /msg/zxspectrum
        Origin          . . The Hobby Board
        Tag             ZX.SPECTRUM
        Style           Squish Pub Echo 
End MsgArea

MsgArea A5
        ACS             Normal
        Desc            COOKING
        Path            /msg/cooking
        Origin          . . The Hobby Board
        Tag             COOKING
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

MsgDivisionBegin Z Normal . Computers

MsgArea Z3
        ACS             Normal
        Desc            RU.DEBIAN
        Path            /msg/rudebian
        Origin          . . The Hobby Board, computer corner
        Tag             RU.DEBIAN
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

MsgArea Z4
        ACS             Normal
        Desc            LINUX
        Path            /msg/linux
        Origin          . . The Hobby Board, computer corner
        Tag             LINUX
        Style           Squish Pub Echo 
End MsgArea

MsgDivisionEnd

