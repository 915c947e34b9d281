; PROBE: a child that reports how its parent started it, so that a harness
; which does not do what it says cannot pass unseen.
;
;   PROBE
;
; Appends to RESULT.TXT:
;   PROBE PSP SELF|OTHER        whether DOS's current process (function 62h)
;                               is this program
;   PROBE SEGMENTS SAME|DIFFER  whether CS = DS = ES = SS at entry
;   PROBE DF 0|1                the direction flag at entry
;   PROBE AX=hhhh BX=hhhh CX=hhhh DX=hhhh SI=hhhh DI=hhhh BP=hhhh
;                               the registers at entry
;   PROBE SP=hhhh TOP=hhhh      SP at entry and the word it points at
;   PROBE ENV NONE              PSP:2Ch = 0, or
;   PROBE ENV b BYTES n NULS END e|NONE
;                               b: the size of the environment's memory
;                               block (its header's paragraphs times 16);
;                               n: the NULs in the block's first b bytes, or
;                               in its whole segment when b is larger;
;                               e: the offset of the empty entry that closes
;                               the environment, NONE when offset FFFFh
;                               comes first
; and exits with 42, so that the parent's return code is seen as well.

        cpu     386
        org     100h

EXIT_CODE       equ     42
SEGMENT_BYTES   equ     10000h

start:  mov     [cs:entry_sp], sp
        pushf
        pop     word [cs:entry_flags]
        mov     [cs:entry_ax], ax
        mov     [cs:entry_bx], bx
        mov     [cs:entry_cx], cx
        mov     [cs:entry_dx], dx
        mov     [cs:entry_si], si
        mov     [cs:entry_di], di
        mov     [cs:entry_bp], bp
        mov     [cs:entry_ds], ds
        mov     [cs:entry_es], es
        mov     [cs:entry_ss], ss
        mov     bx, sp
        mov     ax, [ss:bx]
        mov     [cs:entry_top], ax

        cld
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     sp, stack_top

        call    report_process
        call    report_segments
        call    report_direction
        call    report_registers
        call    report_environment
        call    append_result
        mov     ax, 4C00h + EXIT_CODE
        int     21h

; PSP SELF when DOS's current process is this program.
; Clobbers AX, BX, SI, DI.
report_process:
        mov     si, psp_text
        call    emit
        mov     ah, 62h
        int     21h
        mov     ax, cs
        cmp     bx, ax
        mov     si, self_text
        je      .emit
        mov     si, other_text
.emit:  jmp     emit

; SEGMENTS SAME when DS, ES and SS at entry all equal CS.
; Clobbers AX, SI, DI.
report_segments:
        mov     si, segments_text
        call    emit
        mov     ax, cs
        mov     si, differ_text
        cmp     [entry_ds], ax
        jne     .emit
        cmp     [entry_es], ax
        jne     .emit
        cmp     [entry_ss], ax
        jne     .emit
        mov     si, same_text
.emit:  jmp     emit

; DF 0 or DF 1.  Clobbers AX, SI, DI.
report_direction:
        mov     si, direction_text
        call    emit
        mov     ax, [entry_flags]
        shr     ax, 10
        and     al, 1
        add     al, '0'
        call    emit_char
        mov     si, crlf
        jmp     emit

; The general registers at entry, then SP and the word at SS:SP.
; Clobbers AX, BX, CX, SI, DI.
report_registers:
        mov     si, register_names
        mov     bx, entry_ax
        mov     cx, 7
.next:  call    emit
        mov     ax, [bx]
        call    emit_hex_word
        add     bx, 2
        loop    .next
        mov     si, crlf
        call    emit
        mov     si, sp_text
        call    emit
        mov     ax, [entry_sp]
        call    emit_hex_word
        mov     si, top_text
        call    emit
        mov     ax, [entry_top]
        call    emit_hex_word
        mov     si, crlf
        jmp     emit

; ENV NONE, or the environment's block size, its NULs and its end.
; Clobbers EAX, EBX, ECX, DX, SI, DI, FS.
report_environment:
        mov     si, env_text
        call    emit
        mov     ax, [2Ch]
        test    ax, ax
        jnz     .present
        mov     si, none_text
        call    emit
        mov     si, crlf
        jmp     emit
.present:
        mov     fs, ax
        dec     ax
        mov     gs, ax                  ; the block's memory header
        movzx   eax, word [gs:3]
        shl     eax, 4
        mov     [env_bytes], eax
        call    emit_decimal
        mov     si, bytes_text
        call    emit
        call    count_env_nuls
        call    emit_decimal
        mov     si, nuls_text
        call    emit
        call    find_env_end
        jc      .no_end
        movzx   eax, ax
        call    emit_decimal
        jmp     .line_end
.no_end:
        mov     si, none_text
        call    emit
.line_end:
        mov     si, crlf
        jmp     emit

; The NULs among the first env_bytes bytes at FS:0, at most one segment.
; In: FS, env_bytes.  Out: EAX.  Clobbers EBX, ECX, SI.
count_env_nuls:
        mov     ecx, [env_bytes]
        cmp     ecx, SEGMENT_BYTES
        jbe     .counted
        mov     ecx, SEGMENT_BYTES
.counted:
        xor     eax, eax
        xor     si, si
        jecxz   .done
.byte:  cmp     byte [fs:si], 0
        jne     .not_nul
        inc     eax
.not_nul:
        inc     si
        dec     ecx
        jnz     .byte
.done:  ret

; The offset of the empty entry that ends the environment at FS:0, walking
; from entry to entry; CF set when offset FFFFh is reached first, where
; platform::EnvironmentBlock::find_entry ends its walk too.
; In: FS.  Out: AX.  Clobbers SI.
find_env_end:
        xor     si, si
.entry: cmp     si, 0FFFFh
        je      .none
        cmp     byte [fs:si], 0
        je      .found
.text:  inc     si
        cmp     si, 0FFFFh
        je      .none
        cmp     byte [fs:si], 0
        jne     .text
        inc     si
        jmp     .entry
.found: mov     ax, si
        clc
        ret
.none:  stc
        ret

; Appends the character in AL.  Clobbers DI.
emit_char:
        mov     di, [report_end]
        stosb
        mov     [report_end], di
        ret

; Appends AX as four hexadecimal digits.  Clobbers AX, DX, DI.
emit_hex_word:
        push    cx
        mov     dx, ax
        mov     cx, 4
.digit: rol     dx, 4
        mov     al, dl
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 'A' - '9' - 1
.put:   call    emit_char
        loop    .digit
        pop     cx
        ret

; Appends EAX in decimal.  Clobbers EAX, EDX, DI.
emit_decimal:
        push    ebx
        push    cx
        mov     ebx, 10
        xor     cx, cx
.split: xor     edx, edx
        div     ebx
        push    dx
        inc     cx
        test    eax, eax
        jnz     .split
.put:   pop     ax
        add     al, '0'
        call    emit_char
        loop    .put
        pop     cx
        pop     ebx
        ret

%include "result_file.inc"

psp_text        db      'PROBE PSP ', 0
self_text       db      'SELF', 13, 10, 0
other_text      db      'OTHER', 13, 10, 0
segments_text   db      'PROBE SEGMENTS ', 0
same_text       db      'SAME', 13, 10, 0
differ_text     db      'DIFFER', 13, 10, 0
direction_text  db      'PROBE DF ', 0
register_names  db      'PROBE AX=', 0, ' BX=', 0, ' CX=', 0, ' DX=', 0
                db      ' SI=', 0, ' DI=', 0, ' BP=', 0
sp_text         db      'PROBE SP=', 0
top_text        db      ' TOP=', 0
env_text        db      'PROBE ENV ', 0
none_text       db      'NONE', 0
bytes_text      db      ' BYTES ', 0
nuls_text       db      ' NULS END ', 0
crlf            db      13, 10, 0
report_end      dw      report

        section .bss
        alignb  4
env_bytes       resd    1
entry_ax        resw    1               ; the seven in the order printed
entry_bx        resw    1
entry_cx        resw    1
entry_dx        resw    1
entry_si        resw    1
entry_di        resw    1
entry_bp        resw    1
entry_sp        resw    1
entry_top       resw    1
entry_flags     resw    1
entry_ds        resw    1
entry_es        resw    1
entry_ss        resw    1
report          resb    512
        alignb  2
                resb    512
stack_top:
