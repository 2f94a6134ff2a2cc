; The boot program of the FAT volumes this program makes, at offset 0x3E of their boot
; sector, where the jump EB 3C 90 leads. It runs when a PC starts from a volume into which no
; boot code was copied (a Super Floppy medium left in the drive, a partition without a
; system): it says that the disk holds no system, waits for a key and hands the start to the
; next boot device, as volumes made by mkfs.fat do. volume_boot.cpp carries the bytes nasm
; makes of this file (nasm -f bin volume_boot.asm); the tests assemble it and compare.
;
; It uses only 8086 instructions and BIOS services: int 10h function 0Eh (teletype), int 16h
; function 00h (key), int 18h (the next boot device) and int 19h (start again).

        bits 16
        cpu 8086

        org 0x7C3E              ; offset 0x3E of the sector that the BIOS loaded to 0000:7C00

; The BIOS may have jumped to 07C0:0000 as well as to 0000:7C00: every jump here is relative,
; and the text is addressed from segment 0.
start:  cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        mov si, message
next:   lodsb
        test al, al
        jz wait_key
        mov ah, 0x0E            ; teletype output, page 0, light grey
        mov bx, 0x0007
        int 0x10
        jmp short next

; A key, then the next device in the BIOS's boot order. A BIOS older than the boot
; specification may come back from int 18h: it starts again from the first device instead.
wait_key:
        xor ah, ah
        int 0x16
        int 0x18
        int 0x19
halt:   hlt
        jmp short halt

message:
        db "This is not a system disk. Press any key to start the next boot device.", 13, 10, 0
