; KVRSYS.SYS: a resident driver of the KVR family loaded by CONFIG.SYS, for
; the tests that boot a real DOS.
;
;   DEVICE=KVRSYS.SYS vector count      (DEVICEHIGH= alike)
;
;   vector  the service interrupt, in hexadecimal (default 66)
;   count   the unit count of its header, in decimal (0..255, default 1)
;
; A character device driver (its device name KVRSYS$$, opened by no one)
; whose INIT hooks the vector with INT 21h functions 35h and 25h, which DOS
; offers drivers at INIT, and keeps the header of the family behind its
; code.  DOS then holds the driver in a device sub-block of its own (FreeDOS,
; MS-DOS 5 on, DR-DOS), named by the file, so that its owner is
; "KVRSYS (device)".  Every request but INIT is answered done; the header's
; entry jumps on to the next handler through its own chain link, as a real
; handler's does.

        cpu     8086
        org     0

REQUEST_LENGTH  equ     0
REQUEST_COMMAND equ     2
REQUEST_STATUS  equ     3
REQUEST_END     equ     0Eh             ; INIT: the first byte DOS may take back
REQUEST_TEXT    equ     12h             ; INIT: the line after DEVICE=
STATUS_DONE     equ     0100h
STATUS_ERROR    equ     8003h           ; done, error, unknown command
COMMAND_INIT    equ     0

device_header:
        dd      -1                      ; the next driver: DOS links it
        dw      8000h                   ; a character device
        dw      strategy
        dw      interrupt
        db      'KVRSYS$$'

request         dd      0

; The family's header: its entry, its link at +5, its unit count at +13
; and its signature at +14.
handler:
        jmp     short handler_stub
        db      90h, 90h, 90h
link    dd      0
        db      0, 0, 0, 0
count   db      1
        db      'KVR DRIVER'
handler_stub:
        jmp     far [cs:link]

; Strategy: DOS hands the request's address in ES:BX; keeps it.
strategy:
        mov     [cs:request], bx
        mov     [cs:request + 2], es
        retf

; Interrupt: carries out the request kept; only INIT does anything.
interrupt:
        push    ax
        push    bx
        push    es
        les     bx, [cs:request]
        mov     ax, STATUS_DONE
        cmp     byte [es:bx + REQUEST_COMMAND], COMMAND_INIT
        jne     .done
        call    init
.done:
        mov     [es:bx + REQUEST_STATUS], ax
        pop     es
        pop     bx
        pop     ax
        retf

resident_end:

; ---------------------------------------------------------------------------
; Everything from here on DOS takes back after INIT.

vector          db      66h

; INIT.  In: ES:BX the request.  Out: AX the status; the request's end
; address set.  Keeps BX, ES; changes CX, DX, SI, DI, DS, BP.
init:
        push    ds
        push    es
        push    bx
        cld
        lds     si, [es:bx + REQUEST_TEXT]
        call    skip_word               ; the driver's own file name
        call    skip_spaces
        call    read_hex
        jc      .parsed
        mov     [cs:vector], al
        call    skip_spaces
        call    read_decimal
        jc      .parsed
        mov     [cs:count], al
.parsed:
        push    cs
        pop     ds
        mov     ah, 35h
        mov     al, [vector]
        int     21h
        mov     [link], bx
        mov     [link + 2], es
        mov     ah, 25h
        mov     al, [vector]
        mov     dx, handler
        int     21h
        pop     bx
        pop     es
        mov     word [es:bx + REQUEST_END], resident_end
        mov     [es:bx + REQUEST_END + 2], cs
        pop     ds
        mov     ax, STATUS_DONE
        ret

; Whether AL ends the line DOS hands INIT (CR, LF or NUL): ZF set if so.
; Keeps every register.
line_end:
        cmp     al, 13
        je      .yes
        cmp     al, 10
        je      .yes
        cmp     al, 0
.yes:
        ret

; Steps DS:SI past the characters up to a space or the line's end.
; Changes AL.
skip_word:
        mov     al, [si]
        call    line_end
        je      .end
        cmp     al, ' '
        je      .end
        cmp     al, 9
        je      .end
        inc     si
        jmp     skip_word
.end:
        ret

; Steps DS:SI past spaces and tabs.  Changes AL.
skip_spaces:
        mov     al, [si]
        cmp     al, ' '
        je      .next
        cmp     al, 9
        jne     .end
.next:
        inc     si
        jmp     skip_spaces
.end:
        ret

; Reads a hexadecimal byte at DS:SI into AL, SI past it; CF set when no
; digit stands there (the default stays).  Changes AH, CL.
read_hex:
        xor     ah, ah
        mov     cl, 0                   ; digits read
.next:
        mov     al, [si]
        cmp     al, '0'
        jb      .end
        cmp     al, '9'
        jbe     .digit
        and     al, 0DFh
        cmp     al, 'A'
        jb      .end
        cmp     al, 'F'
        ja      .end
        sub     al, 'A' - 10 - '0'
.digit:
        sub     al, '0'
        push    cx
        mov     cl, 4
        shl     ah, cl
        pop     cx
        or      ah, al
        inc     si
        inc     cl
        jmp     .next
.end:
        mov     al, ah
        cmp     cl, 1                   ; CF when no digit
        ret

; Reads a decimal byte at DS:SI into AL, SI past it; CF set when no digit
; stands there.  Changes AH, CX.
read_decimal:
        xor     ah, ah
        mov     ch, 0                   ; digits read
.next:
        mov     al, [si]
        cmp     al, '0'
        jb      .end
        cmp     al, '9'
        ja      .end
        sub     al, '0'
        mov     cl, al
        mov     al, 10
        mul     ah
        add     al, cl
        mov     ah, al
        inc     si
        inc     ch
        jmp     .next
.end:
        mov     al, ah
        cmp     ch, 1
        ret
