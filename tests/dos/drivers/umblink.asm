; UMBLINK: sets DOS's upper-memory link state, so that a test can read the
; arena both ways: with the upper-memory blocks chained on from
; conventional memory's last block, and kept as an arena of their own.
;
;   UMBLINK 1   links upper memory into the chain (INT 21h 5803h, BX = 1)
;   UMBLINK 0   unlinks it (BX = 0)
;
; Exits with the link state that 5802h reports afterwards (0 or 1), or 255
; when DOS refused (no upper memory) or the operand is neither.

        cpu     8086
        org     100h

start:  mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        sub     al, '0'
        cmp     al, 1
        ja      .refused
        cbw
        mov     bx, ax
        mov     ax, 5803h
        int     21h
        jc      .refused
        mov     ax, 5802h
        int     21h
        jc      .refused
        mov     ah, 4Ch
        int     21h
.refused:
        mov     ax, 4CFFh
        int     21h
