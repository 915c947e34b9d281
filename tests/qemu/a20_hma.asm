; A boot sector that leaves a PC with a driver in the high memory area: on
; INT 66h, FFFF:0810, linear 100800h, a header of 77 units.  With the A20
; line off an 8086's view wraps FFFF:0810 to linear 000800h, where a header
; of 11 units stands.  Each links to what the vector held before (the
; BIOS's entry).  Built with -DA20_OFF it turns the A20 line off before it
; ends (the PC's census: 11), else leaves it on (77).  Then it writes "K" to
; the debug console (port E9h) and halts with interrupts on.
;
;   nasm -f bin [-DA20_OFF] -o a20_hma.img a20_hma.asm
        CPU 8086
        BITS 16
        ORG 7C00h

%include "boot.inc"
%include "header.inc"

HMA_SEGMENT     EQU 0FFFFh
HMA_OFFSET      EQU 0810h       ; linear 100800h
WRAPPED         EQU 0800h       ; where it lands with A20 off, at 0000:0800
SYSTEM_CONTROL  EQU 92h         ; port A: bit 1 is the A20 gate, bit 0 resets
A20_GATE        EQU 2

start:
        BOOT_SECTOR_START
        mov al, A20_GATE
        call set_a20
        ; the header in the HMA, seen while A20 is on
        mov ax, HMA_SEGMENT
        mov es, ax
        mov di, HMA_OFFSET
        mov ax, [SERVICE_ENTRY]
        mov dx, [SERVICE_ENTRY + 2]
        mov bl, 77
        call put_header
        ; the header below it, seen while A20 is off
        xor ax, ax
        mov es, ax
        mov di, WRAPPED
        mov ax, [SERVICE_ENTRY]
        mov dx, [SERVICE_ENTRY + 2]
        mov bl, 11
        call put_header
        mov word [SERVICE_ENTRY], HMA_OFFSET
        mov word [SERVICE_ENTRY + 2], HMA_SEGMENT
%ifdef A20_OFF
        xor al, al
        call set_a20
%endif
        mov al, 'K'
        out 0E9h, al
        sti
halt:   hlt
        jmp halt

; AL = A20_GATE to turn the A20 line on, 0 to turn it off (the fast gate).
; Clobbers AX.
set_a20:
        mov ah, al
        in al, SYSTEM_CONTROL
        and al, ~(A20_GATE | 1)
        or al, ah
        out SYSTEM_CONTROL, al
        ret

%include "put_header.inc"

        BOOT_SECTOR_END
