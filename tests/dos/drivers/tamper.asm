; TAMPER: changes what a census must leave alone, to prove that RUNCEN sees it.
;
;   TAMPER I    changes one byte of the interrupt vector table (vector FFh)
;   TAMPER M    changes the unit count of the first handler on vector 66h

        cpu     386
        org     100h

start:  mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        and     al, 0DFh
        xor     bx, bx
        mov     es, bx
        cmp     al, 'I'
        jne     .memory
        inc     byte [es:3FFh]
        jmp     .done
.memory:
        cmp     al, 'M'
        jne     .done
        les     bx, [es:66h * 4]
        inc     byte [es:bx + 13]
.done:  mov     ax, 4C00h
        int     21h
