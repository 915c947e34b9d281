; A boot sector that leaves a PC as two resident drivers of the family would:
; on INT 66h, a driver of 200 units at 1A2B:0100, which links to one of 100
; units at 4D3C:0200, which links to what the vector held before (the
; BIOS's entry).  The census of that machine is 300 units, exit status 44.
; Then it writes "K" to the debug console (port E9h), so the test knows when
; to take its dumps, and halts with interrupts on.
;
;   nasm -f bin -o two_drivers.img two_drivers.asm
        CPU 8086
        BITS 16
        ORG 7C00h

%include "boot.inc"
%include "header.inc"

start:
        BOOT_SECTOR_START
        ; second driver (100 units) links to the vector's old handler
        mov ax, 4D3Ch
        mov es, ax
        mov di, 0200h
        mov ax, [SERVICE_ENTRY]
        mov dx, [SERVICE_ENTRY + 2]
        mov bl, 100
        call put_header
        ; first driver (200 units) links to the second
        mov ax, 1A2Bh
        mov es, ax
        mov di, 0100h
        mov ax, 0200h
        mov dx, 4D3Ch
        mov bl, 200
        call put_header
        ; hook the vector
        mov word [SERVICE_ENTRY], 0100h
        mov word [SERVICE_ENTRY + 2], 1A2Bh
        mov al, 'K'
        out 0E9h, al
        sti
halt:   hlt
        jmp halt

%include "put_header.inc"

        BOOT_SECTOR_END
