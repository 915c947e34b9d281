; KVRDRV: a resident driver of the KVR family, for the census's tests.
;
;   KVRDRV vector count [S] [B] [W] [A] [E] [P] [F] [X] [Nnnn]
;
;   vector  the service interrupt, in hexadecimal
;   count   the unit count of each header, in decimal (0..255)
;   S       the headers carry a spoiled signature, "KVR DRIVEr"
;   B       once installed, the last recognised header of the chain that
;           was there before links back to this driver's first header, so
;           the chain loops (with no chain before, this driver links to
;           itself)
;   W       the header sits at offset FFF0 of a segment, so its signature
;           runs on at offset 0000 of that segment; 64 KiB further up lie
;           other bytes
;   A       anonymous: blanks the program name that DOS 4 and later keep
;           in bytes 8-15 of the program's memory block, so that only its
;           environment (the path after its strings) still names it
;   E       damages DOS's arena: the memory block of its environment gets
;           the type byte "?" (neither "M" nor "Z"), as a stray write would
;           leave it; DOS itself reads no more than "is it Z?" there
;   P       links past the old head: the last header links to where the
;           handler that held the vector links, when that carries the
;           signature, so that the old head is no longer reached (a driver
;           that stored the wrong link)
;   F       frees its environment before it stays resident, as most TSRs
;           do, and leaves its PSP naming it: the block may then belong to
;           any later program
;   X       the unload bug: ends (4Ch) without staying resident and without
;           unhooking the vector, which then points into memory DOS has
;           taken back
;   Nnnn    nnn headers (default 1), each chained to the next
;
; Each header is a real handler: its entry point jumps on to the next
; handler through its own chain link.  The driver hooks the vector with
; INT 21h functions 35h and 25h and stays resident with function 31h.
;
; Before it stays resident it appends to HANDLERS.TXT in the current
; directory a line "DRIVER", then "HANDLER SSSS:OOOO" for each of its
; headers in its own chain order, so that a test can check a memory dump
; against the addresses the drivers really got.

        cpu     386
        org     100h

HEADER_SIZE     equ     29              ; 24 bytes of header, 5 of jump
LINK            equ     5
COUNT           equ     13
SIGNATURE       equ     14
STUB            equ     24

start:  jmp     install

; The template of one header and its jump through the link.
template:
        jmp     short template_stub
        db      90h, 90h, 90h
        dd      0                       ; chain link
        db      0, 0, 0, 0
        db      0                       ; unit count
        db      'KVR DRIVER'
template_stub:
        jmp     far [cs:0]              ; displacement set per copy

; The wrapping header's entry jumps here, then on through a copy of its link.
wrap_stub:
        jmp     far [cs:wrap_link]
wrap_link       dd      0

signature       db      'KVR DRIVER'
tail_spoiled    db      'R DRIVEr'
tail_far_up     db      'R DRIVEX'

vector          db      66h
count           db      0
headers         dw      1
spoiled         db      0
back            db      0
wrap            db      0
anonymous       db      0
damage          db      0
past            db      0
free_environment db     0
ends_dangling   db      0
old_vector      dd      0
first_handler   dd      0               ; offset, then segment
resident        dw      0               ; paragraphs to keep

; ---------------------------------------------------------------------------
install:
        cld
        call    parse_command_line
        jc      usage
        call    check_room
        mov     dx, no_room_text
        jc      fail

        mov     ah, 35h
        mov     al, [vector]
        int     21h
        mov     [old_vector], bx
        mov     [old_vector + 2], es
        cmp     byte [past], 0
        je      .old_vector_read
        call    skip_old_head
.old_vector_read:
        push    cs
        pop     es

        cmp     byte [wrap], 0
        jne     .wrapping
        call    lay_out_headers
        jmp     .hook
.wrapping:
        call    lay_out_wrapping_header
.hook:
        cmp     byte [back], 0
        je      .set_vector
        call    link_back
.set_vector:
        call    record_handlers
        push    ds
        mov     ah, 25h
        mov     al, [vector]
        lds     dx, [first_handler]
        int     21h
        pop     ds

        cmp     byte [anonymous], 0
        je      .stay
        call    blank_block_name
.stay:
        cmp     byte [damage], 0
        je      .resident
        mov     ax, [2Ch]               ; the environment's segment
        dec     ax
        mov     es, ax
        mov     byte [es:0], '?'
.resident:
        cmp     byte [free_environment], 0
        je      .keep
        mov     ah, 49h
        mov     es, [2Ch]
        int     21h
.keep:
        cmp     byte [ends_dangling], 0
        je      .stay_resident
        mov     ax, 4C00h
        int     21h
.stay_resident:
        mov     ax, 3100h
        mov     dx, [resident]
        int     21h

usage:
        mov     dx, usage_text
fail:
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h

usage_text      db      'usage: KVRDRV vector count [S] [B] [W] [A] [E] [P] [F] [X] [Nnnn]', 13, 10, '$'
no_room_text    db      'KVRDRV: its memory block cannot hold the headers', 13, 10, '$'

; CF set when this program's memory block cannot hold what it lays out: the
; headers below the stack (256 bytes kept for it), or for W the 64 KiB and
; a paragraph past the program.  As a .COM it has the largest free block;
; as KVRDRV.EXE it has a small one, so that it can be loaded high.
check_room:
        cmp     byte [wrap], 0
        jne     .wrapping
        mov     ax, HEADER_SIZE
        mul     word [headers]          ; at most 1000 headers: DX = 0
        add     ax, heap + 256
        cmp     sp, ax
        ret
.wrapping:
        mov     ax, heap + 15
        shr     ax, 4
        mov     bx, cs
        add     ax, bx
        add     ax, 1001h
        cmp     [2], ax                 ; the PSP's end of this block
        ret

; Copies the template `headers` times from `heap` on, chaining each header
; to the next and the last to the old vector.
lay_out_headers:
        mov     di, heap
        mov     [first_handler], di
        mov     [first_handler + 2], cs
        mov     cx, [headers]
.next:
        push    cx
        push    di
        mov     si, template
        mov     cx, HEADER_SIZE
        rep     movsb
        pop     di
        mov     al, [count]
        mov     [di + COUNT], al
        lea     ax, [di + LINK]
        mov     [di + STUB + 3], ax
        cmp     byte [spoiled], 0
        je      .signed
        mov     byte [di + SIGNATURE + 9], 'r'
.signed:
        pop     cx
        lea     ax, [di + HEADER_SIZE]
        cmp     cx, 1
        jne     .chain
        mov     eax, [old_vector]
        mov     [di + LINK], eax
        jmp     .linked
.chain:
        mov     [di + LINK], ax
        mov     [di + LINK + 2], cs
.linked:
        add     di, HEADER_SIZE
        loop    .next

        add     di, 15
        shr     di, 4
        mov     [resident], di
        ret

; The header at S:FFF0, where S:0000 is the first paragraph past this
; program: bytes 0-15 of the header at S:FFF0-S:FFFF, bytes 16-23 at
; S:0000-S:0007, and at S+1000h:0000 eight bytes that are not the tail.
lay_out_wrapping_header:
        mov     ax, heap + 15
        shr     ax, 4
        mov     bx, cs
        add     ax, bx
        push    es
        mov     es, ax
        mov     word [first_handler], 0FFF0h
        mov     [first_handler + 2], ax

        mov     di, 0FFF0h
        mov     byte [es:di], 0EAh              ; jmp far wrap_stub
        mov     word [es:di + 1], wrap_stub
        mov     [es:di + 3], cs
        mov     eax, [old_vector]
        mov     [es:di + LINK], eax
        mov     [wrap_link], eax
        mov     al, [count]
        mov     [es:di + COUNT], al
        mov     word [es:di + SIGNATURE], 'KV'
        xor     di, di
        mov     si, signature + 2
        cmp     byte [spoiled], 0
        je      .tail
        mov     si, tail_spoiled
.tail:
        mov     cx, 8
        rep     movsb
        mov     ax, es
        add     ax, 1000h
        mov     es, ax
        xor     di, di
        mov     si, tail_far_up
        mov     cx, 8
        rep     movsb

        mov     ax, es
        inc     ax
        mov     bx, cs
        sub     ax, bx
        mov     [resident], ax
        pop     es
        ret

; ES:BX the old head: when it carries the signature, its link takes its
; place as the old vector.
skip_old_head:
        lea     di, [bx + SIGNATURE]
        mov     si, signature
        mov     cx, 10
        repe    cmpsb
        jne     .done
        mov     eax, [es:bx + LINK]
        mov     [old_vector], eax
.done:  ret

; Zeroes the name bytes (8-15) of the memory block at PSP - 1.
blank_block_name:
        push    es
        mov     ax, cs
        dec     ax
        mov     es, ax
        mov     di, 8
        mov     cx, 8
        xor     al, al
        rep     stosb
        pop     es
        ret

; Follows the chain from the old vector while headers carry the signature,
; at most 65535 of them, and links the last to this driver's first header.
link_back:
        les     bx, [old_vector]
        xor     dx, dx                  ; segment of the last header, 0 = none
        mov     cx, 0FFFFh
.follow:
        push    cx
        lea     di, [bx + SIGNATURE]
        mov     si, signature
        mov     cx, 10
        repe    cmpsb
        pop     cx
        jne     .found
        mov     dx, es
        mov     bp, bx
        les     bx, [es:bx + LINK]
        loop    .follow
.found:
        mov     eax, [first_handler]
        test    dx, dx
        jz      .self
        mov     es, dx
        mov     [es:bp + LINK], eax
        jmp     .done
.self:
        les     bx, [first_handler]
        mov     [es:bx + LINK], eax
        cmp     byte [wrap], 0
        je      .done
        mov     [wrap_link], eax
.done:
        push    cs
        pop     es
        ret

; Appends "DRIVER" and a "HANDLER SSSS:OOOO" line per header to
; HANDLERS.TXT; a file that cannot be opened or written is left as it is.
record_handlers:
        mov     dx, handlers_file
        call    open_for_append
        jc      .done
        mov     ah, 40h
        mov     cx, driver_line_length
        mov     dx, driver_line
        int     21h
        mov     cx, [headers]
        cmp     byte [wrap], 0
        je      .count_known
        mov     cx, 1
.count_known:
        mov     si, [first_handler]
.next:
        push    cx
        mov     ax, [first_handler + 2]
        mov     di, handler_line_segment
        call    write_hex_word
        mov     ax, si
        mov     di, handler_line_offset
        call    write_hex_word
        mov     ah, 40h
        mov     cx, handler_line_length
        mov     dx, handler_line
        int     21h
        add     si, HEADER_SIZE
        pop     cx
        loop    .next
        mov     ah, 3Eh
        int     21h
.done:  ret

%include "append_file.inc"

; Writes AX as four upper-case hexadecimal digits at DI.
write_hex_word:
        mov     cx, 4
.digit: rol     ax, 4
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 'A' - '9' - 1
.put:   mov     [di], al
        inc     di
        pop     ax
        loop    .digit
        ret

handlers_file   db      'HANDLERS.TXT', 0
driver_line     db      'DRIVER', 13, 10
driver_line_length equ  $ - driver_line
handler_line    db      'HANDLER '
handler_line_segment db '0000:'
handler_line_offset  db '0000', 13, 10
handler_line_length equ $ - handler_line

; ---------------------------------------------------------------------------
; The command line, at PSP:0081h, CR-terminated.  CF set when it is unusable.
parse_command_line:
        mov     si, 81h
        call    skip_spaces
        call    read_hex
        jc      .bad
        test    ah, ah
        jnz     .bad
        mov     [vector], al
        call    skip_spaces
        call    read_decimal
        jc      .bad
        cmp     ax, 255
        ja      .bad
        mov     [count], al
.option:
        call    skip_spaces
        lodsb
        and     al, 0DFh                ; upper case
        cmp     al, 0Dh & 0DFh
        je      .done
        cmp     al, 'S'
        jne     .not_s
        mov     byte [spoiled], 1
        jmp     .option
.not_s: cmp     al, 'B'
        jne     .not_b
        mov     byte [back], 1
        jmp     .option
.not_b: cmp     al, 'W'
        jne     .not_w
        mov     byte [wrap], 1
        jmp     .option
.not_w: cmp     al, 'A'
        jne     .not_a
        mov     byte [anonymous], 1
        jmp     .option
.not_a: cmp     al, 'E'
        jne     .not_e
        mov     byte [damage], 1
        jmp     .option
.not_e: cmp     al, 'P'
        jne     .not_p
        mov     byte [past], 1
        jmp     .option
.not_p: cmp     al, 'F'
        jne     .not_f
        mov     byte [free_environment], 1
        jmp     .option
.not_f: cmp     al, 'X'
        jne     .not_x
        mov     byte [ends_dangling], 1
        jmp     .option
.not_x: cmp     al, 'N'
        jne     .bad
        call    read_decimal
        jc      .bad
        test    ax, ax
        jz      .bad
        cmp     ax, 1000
        ja      .bad
        mov     [headers], ax
        jmp     .option
.done:  clc
        ret
.bad:   stc
        ret

%include "command_line.inc"

; Reads hexadecimal digits at SI into AX; CF set if there is none.
read_hex:
        xor     dx, dx
        xor     cx, cx
.digit: mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        jbe     .take
        mov     al, [si]
        and     al, 0DFh
        sub     al, 'A'
        cmp     al, 5
        ja      .end
        add     al, 10
.take:  shl     dx, 4
        or      dl, al
        inc     si
        inc     cx
        jmp     .digit
.end:   mov     ax, dx
        cmp     cx, 1
        ret                             ; CF set when cx = 0

; Reads decimal digits at SI into AX; CF set if there is none.
read_decimal:
        xor     dx, dx
        xor     cx, cx
.digit: mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .end
        imul    dx, dx, 10
        movzx   ax, al
        add     dx, ax
        inc     si
        inc     cx
        jmp     .digit
.end:   mov     ax, dx
        cmp     cx, 1
        ret

        align   16
heap:
