; The boot program of the master boot record that the AT hard-disk type format writes.
; The BIOS loads it to 0000:7C00; it moves itself to 0000:0700, finds the one active entry of
; the partition table, loads that partition's first sector to 0000:7C00, gives it the BIOS's
; geometry and drive number and starts it. master_boot.cpp carries the bytes nasm makes of
; this file (nasm -f bin master_boot.asm); the tests assemble it and compare.
;
; It uses only 8086 instructions and BIOS services: int 13h functions 00h (reset), 02h (read)
; and 08h (geometry), int 10h function 0Eh (teletype).

        bits 16
        cpu 8086

LOAD    equ 0x7C00              ; where the BIOS puts the sector, and where the boot sector goes
RELOC   equ 0x0700              ; where the program runs after it moved itself
TABLE   equ RELOC + 0x1BE       ; the partition table of the moved copy

; Once moved, the start-up code is no longer needed: its first bytes keep the BIOS's view of
; the boot disk.
SPT     equ RELOC + 0           ; word: sectors per track
HEADS   equ RELOC + 2           ; word: heads; 16 bits, a BIOS whose last head is 255 has 256
DRIVE   equ RELOC + 4           ; byte: BIOS drive number

        org RELOC

; 0x000: start-up code. It runs at 0000:7C00 (or 07C0:0000), so nothing here may depend on
; where it was assembled to.
start:  cli
        xor ax, ax
        mov ss, ax
        mov sp, LOAD
        sti
        jmp short boot
        nop                     ; never run: it keeps byte 0x0B from being 0, so that the
                                ; record is never taken for a FAT boot sector's sector size

; 0x00C: identification, then a text area that the code jumps over.
        db "MasterBootRecordV1.1"
        db "Starts the active partition", 0
        times 0x3C - ($ - $$) db 0      ; nasm refuses a negative count: nothing may overrun

; 0x03C: the boot program. Move the sector to 0000:0700 and go on in the copy.
boot:   cld
        mov ds, ax              ; AX is still 0
        mov es, ax
        mov si, LOAD
        mov di, RELOC
        mov cx, 256
        rep movsw
        jmp 0:moved

; The first entry flagged 0x8n is the active one; every other entry has a flag of exactly 0.
moved:  mov si, TABLE
        mov cx, 4
find:   mov al, [si]
        and al, 0xF0
        cmp al, 0x80
        je found
        cmp byte [si], 0
        jne invalid
        add si, 16
        loop find
not_system:                     ; no active entry, or no signature on the loaded sector
        mov si, not_system_text
        jmp short print

found:  mov bx, si
rest:   dec cx                  ; CX counts the entries from the active one to the last
        jz geometry
        add bx, 16
        cmp byte [bx], 0
        je rest
invalid:
        mov si, invalid_table

; Each character up to the NUL goes to the BIOS teletype; then the machine halts for good.
print:  lodsb
        test al, al
        jz halt
        mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
        jmp short print
halt:   hlt
        jmp short halt

; The active entry's flag is the BIOS drive number. A failed geometry call (or one that gives
; no sectors per track) would leave nothing to divide by: it counts as a read error.
geometry:
        mov dl, [si]
        mov [DRIVE], dl
        push si
        mov ah, 0x08
        xor di, di              ; ES:DI 0:0, as some BIOSes want for this call
        int 0x13
        pop si
        jc read_error
        xor ax, ax
        mov es, ax              ; the call may change ES
        mov al, cl
        and al, 0x3F
        jz read_error
        mov [SPT], ax
        mov al, dh
        inc ax                  ; 16 bits: DH 255 gives 256 heads
        mov [HEADS], ax

; The entry's start s: sector = s mod spt + 1, t = s / spt, head = t mod heads,
; cylinder = t / heads. Each division of a 32-bit number by a 16-bit one is done in two steps,
; high word first, so none overflows.
        mov ax, [si + 10]
        xor dx, dx
        div word [SPT]
        mov bx, ax              ; BX: high word of t
        mov ax, [si + 8]
        div word [SPT]          ; AX: low word of t, DX: s mod spt
        inc dx
        push dx                 ; the sector number
        xchg ax, bx
        xor dx, dx
        div word [HEADS]        ; the high word of the cylinder is dropped with the
        xchg ax, bx             ; cylinder bits above bit 9, as in the table's CHS fields
        div word [HEADS]        ; AX: cylinder, DX: head

; int 13h function 02h: CH cylinder bits 0-7, CL sector and cylinder bits 8-9 in bits 6-7,
; DH head, DL drive, ES:BX the buffer.
        mov dh, dl
        pop cx
        mov ch, al
        ror ah, 1
        ror ah, 1
        and ah, 0xC0
        or cl, ah
        mov dl, [DRIVE]
        mov bx, LOAD
        mov ax, 0x0201
        push si
        int 0x13
        pop si
        jnc loaded
        xor ah, ah              ; reset the disk system; there is no retry
        mov dl, [DRIVE]
        int 0x13
read_error:
        mov si, read_error_text
        jmp short print

loaded: cmp word [LOAD + 0x1FE], 0xAA55
        je patch
        jmp not_system

; The boot sector gets the BIOS's view of the disk in place of the geometry and drive number
; it was written with. Like other master boot records, this one also hands over the drive
; number in DL and the active entry in DS:SI.
patch:  mov ax, [SPT]
        mov [LOAD + 0x18], ax
        mov ax, [HEADS]
        mov [LOAD + 0x1A], ax
        mov dl, [DRIVE]
        mov [LOAD + 0x24], dl
        jmp 0:LOAD

        times 0x13E - ($ - $$) db 0     ; the program ends before 0x13E
invalid_table:
        db "Invalid PartitionTable", 0
read_error_text:
        db "ReadError", 0
not_system_text:
        db "Not a SystemDisk", 0
        times ($ - $$) - 0x170 db 0     ; an error unless the messages end at 0x170

; The partition table, zero in the image, and the signature.
        times 0x1FE - ($ - $$) db 0
        db 0x55, 0xAA
