; CENSUS.COM: the census as a DOS program for the 8086 and every later CPU,
; in real or V86 mode.  It behaves exactly as census::run_census over the
; DOS environment block (platform::EnvironmentBlock) and real-mode memory;
; each routine names the C++ function it mirrors.
;
; What the program relies on and keeps to:
;   - at entry only CS = DS = ES = SS = the PSP's segment and SP near the
;     top; the direction flag is cleared here, and every register and
;     variable is set before it is read (DOS zeroes no memory);
;   - ES stays the PSP's segment throughout, so that the string compares
;     find their constants at ES:DI and need no segment override (an 8086
;     drops an override on a REP string instruction that an interrupt
;     resumes);
;   - foreign memory is read a byte at a time wherever a word could
;     straddle offset FFFFh (an 8086 wraps there, a 386 faults);
;   - writes go only to the stack, in the PSP's segment; interrupts stay
;     enabled; the only service used is INT 21h function 4Ch.

        CPU 8086
        BITS 16
        ORG 100h

PSP_ENVIRONMENT_SEGMENT equ 2Ch
DEFAULT_SERVICE_VECTOR  equ 66h
VECTOR_TEXT_LIMIT       equ 32767
TEXT_SEGMENT_END        equ 0FFFFh      ; the last offset ends a text unread

LINK_OFFSET             equ 5
COUNT_OFFSET            equ 13
SIGNATURE_OFFSET        equ 14
SIGNATURE_LENGTH        equ 10

DOS_TERMINATE           equ 4Ch

; mirrors census::census_main and census::run_census
start:
        cld
        call select_service_vector      ; BX = the service vector number
        call first_handler              ; DS:BX = the first handler
        call walk_driver_chain          ; AL = the total's low byte
        mov ah, DOS_TERMINATE           ; census::census_status: AL is total mod 256
        int 21h

; mirrors census::select_service_vector over platform::EnvironmentBlock
;   in:  DS = ES = the PSP's segment
;   out: BX = the service vector number
;   clobbers AX, CX, DX, SI, DI, DS
select_service_vector:
        mov bx, DEFAULT_SERVICE_VECTOR  ; stands unless a number is found
        mov ax, [PSP_ENVIRONMENT_SEGMENT]
        mov ds, ax
        test ax, ax
        jz .done                        ; no environment block
        mov dx, TEXT_SEGMENT_END
        call find_vector_entry
        jc .done
        call parse_vector_value
.done:  ret

; mirrors platform::EnvironmentBlockText::peek, cut off as census::LimitedText
;   in:  DS:SI the cursor, DX the offset at which the text ends
;   out: AL = the character there, 0 at DX (whose byte is never read);
;        ZF set when AL = 0
;   preserves everything else
peek:
        mov al, 0
        cmp si, dx
        je .done
        mov al, [si]
        test al, al
.done:  ret

; mirrors platform::EnvironmentBlock::find_entry with census::match_vector_entry
;   in:  DS = the environment block's segment, DX = TEXT_SEGMENT_END,
;        ES = the PSP's segment
;   out: CF clear and DS:SI at the value of the first "KVR DS=" entry;
;        CF set when there is none
;   clobbers AL, CX, DI
find_vector_entry:
        xor si, si
.entry:
        call peek
        jz .none                        ; an empty entry ends the block
        mov di, vector_entry_name
        mov cx, VECTOR_ENTRY_NAME_LENGTH
.name:
        call peek
        scasb
        jne .skip_entry
        inc si
        loop .name
        ret                             ; CF clear, as SCASB left it on a match
.skip_entry:                            ; from the first character that differs
        call peek
        jz .entry_end
        inc si
        jmp short .skip_entry
.entry_end:
        inc si                          ; past the NUL; wraps to 0 when the text
        jnz .entry                      ; ended at the segment's last offset
.none:
        stc
        ret

; mirrors census::parse_vector_value
;   in:  DS:SI the value text, DX = TEXT_SEGMENT_END
;   out: BX = the number's low 16 bits; unchanged when the text holds none
;   clobbers AX, CX, DX, SI, DI
;   AH keeps the first character after the white space: "-" negates;
;   DI:BX is the 32-bit magnitude
parse_vector_value:
.white_space:                           ; TAB, LF, VT, FF, CR and space, uncounted
        call peek
        cmp al, ' '
        je .skip_white_space
        sub al, 9
        cmp al, 13 - 9
        ja .limit
.skip_white_space:
        inc si
        jmp short .white_space
.limit:                                 ; the text ends VECTOR_TEXT_LIMIT on, or at
        mov dx, si                      ; the segment's last offset if that is nearer
        add dx, VECTOR_TEXT_LIMIT
        jnc .sign
        mov dx, TEXT_SEGMENT_END
.sign:
        call peek
        mov ah, al
        cmp al, '-'
        je .skip_sign
        cmp al, '+'
        jne .prefix
.skip_sign:
        inc si
        call peek
.prefix:
        cmp al, '0'
        jne .first_digit
        inc si
        call peek
        or al, 20h                      ; "X" as "x"
        cmp al, 'x'
        jne .digits
        inc si
        jmp short .digits
.first_digit:
        call hex_digit
        jnc .done                       ; no digit where one must stand
.digits:
        xor bx, bx
        xor di, di
.digit:
        call peek
        call hex_digit
        jnc .end_of_digits
        test di, 0F000h                 ; past 0FFFFFFFh another digit overflows
        jnz .overflow
        mov cx, 4
.times_16:
        shl bx, 1
        rcl di, 1
        loop .times_16
        or bl, al
        inc si
        jmp short .digit
.overflow:                              ; 7FFFFFFFh, or 80000000h after "-":
        mov bx, 0FFFFh                  ; their low words are FFFFh and 0, and
        cmp ah, '-'                     ; the negation below leaves 0 as 0
        jne .done
        inc bx
.end_of_digits:
        cmp ah, '-'
        jne .done
        neg bx                          ; "-" negates modulo 2^32
.done:  ret

; mirrors census::detail::hex_digit
;   in:  AL = a character
;   out: CF set and AL = its value when it is a hexadecimal digit; CF clear
;        (and AL spoiled) when it is not
hex_digit:
        sub al, '0'
        cmp al, 10
        jb .done                        ; "0".."9"
        or al, 20h                      ; "A".."F" onto "a".."f": bit 5 survives the "0"
        sub al, 'a' - '0'
        cmp al, 6
        jnb .done
        add al, 10
        stc
.done:  ret

; mirrors the vector table read of census::walk_driver_chain, at
; census::vector_entry_address
;   in:  BX = the service vector number
;   out: DS:BX = the first handler
;   clobbers AX, DX
first_handler:
        xchg ax, bx
        shl ax, 1
        shl ax, 1                       ; the entry's offset: number * 4 mod 65536
        cwd                             ; its segment: 0000 or FFFF by bit 15
        mov ds, dx
        xchg ax, bx
        lds bx, [bx]                    ; at offset 4k the pointer never straddles FFFFh
        ret

; mirrors census::detail::has_signature, unit_count and chain_link in turn
;   in:  DS:BX a handler, AL a total, ES = the PSP's segment
;   out: CF set when the header lacks the signature (AL and DS:BX as they
;        were); otherwise CF clear, the unit count added to AL and DS:BX at
;        the next handler
;   clobbers AH, CX, SI, DI
visit_header:
        lea si, [bx+SIGNATURE_OFFSET]
        mov di, driver_signature
        mov cx, SIGNATURE_LENGTH
        repe cmpsb                      ; DS:SI with ES:DI, no override
        jne no_signature
        add al, [bx+COUNT_OFFSET]
        ; and on into chain_link

; mirrors census::detail::chain_link
;   in:  DS:BX a handler
;   out: DS:BX = the handler its header links to; CF clear
;   clobbers AH, CX
;   byte by byte: at handlers FFF8h-FFFAh the link's words cross FFFFh
chain_link:
        mov cl, [bx+LINK_OFFSET+2]
        mov ch, [bx+LINK_OFFSET+3]      ; CX = the segment
        mov ah, [bx+LINK_OFFSET+1]
        mov bl, [bx+LINK_OFFSET]
        mov bh, ah
        mov ds, cx
        clc                             ; visit_header's "a driver was here"
        ret

no_signature:                           ; visit_header's end where no driver is
        stc
        ret

; mirrors census::walk_driver_chain and census::detail::count_looping_chain
;   in:  DS:BX = the first handler, ES = SS = the PSP's segment
;   out: AL = the low byte of the total
;   clobbers AH, BX, CX, DX, SI, DI, BP, DS
;
; The first round keeps its handler in DS:BX, the total in AL and the
; mark's offset in DX; the rest of the state lives in a frame on the stack
; at BP.  `left` is next_move - since_mark - 1: the mark moves on the step
; that counts it down past 0, so the common step tests one word.
TRAILER         equ 0   ; far pointer: the first handler; the second round's trailer
MARK_SEGMENT    equ 4
LEFT            equ 6   ; dword
NEXT_MOVE       equ 10  ; dword: next_move; the second round's bound
FRAME_SIZE      equ 14
walk_driver_chain:
        xor ax, ax                      ; AL = the total
        push ax
        inc ax
        push ax                         ; next_move = 1
        dec ax
        push ax
        push ax                         ; left = 0
        push ds                         ; the mark: the first handler
        push ds
        push bx                         ; the trailer
        mov bp, sp
        mov dx, bx
.first_round:
        call visit_header
        jc .done
        cmp bx, dx
        je .at_mark_offset
.count_down:                            ; since_mark + 1
        sub word [bp+LEFT], 1
        jnc .first_round
        sub word [bp+LEFT+2], 1
        jnc .first_round
        mov dx, bx                      ; since_mark reached next_move: the mark
        mov [bp+MARK_SEGMENT], ds       ; moves here and next_move doubles
        shl word [bp+NEXT_MOVE], 1
        rcl word [bp+NEXT_MOVE+2], 1
        mov cx, [bp+NEXT_MOVE]          ; left ran down to -1: it takes
        add [bp+LEFT], cx               ; next_move steps more to the next move
        mov cx, [bp+NEXT_MOVE+2]
        adc [bp+LEFT+2], cx
        jmp short .first_round
.at_mark_offset:
        mov cx, ds
        cmp cx, [bp+MARK_SEGMENT]
        jne .count_down
        ; The chain loops with period = since_mark = next_move - left; the
        ; second round counts from the first handler again.
        mov al, 0
        lds bx, [bp+TRAILER]
.lead:                                  ; the leader goes period handlers ahead,
        call visit_header               ; counting left up to next_move
        jc .done
        add word [bp+LEFT], 1
        adc word [bp+LEFT+2], 0
        mov cx, [bp+LEFT]
        cmp cx, [bp+NEXT_MOVE]
        jne .lead
        mov cx, [bp+LEFT+2]
        cmp cx, [bp+NEXT_MOVE+2]
        jne .lead
.follow:                                ; then the trailer follows from the first
        cmp bx, [bp+TRAILER]
        jne .apart
        mov cx, ds
        cmp cx, [bp+TRAILER+2]
        je .done                        ; they meet: each handler counted once
.apart:
        sub word [bp+NEXT_MOVE], 1      ; at most next_move steps on memory that
        sbb word [bp+NEXT_MOVE+2], 0    ; does not hold still
        jc .done
        push ds
        push bx
        lds bx, [bp+TRAILER]
        call chain_link
        mov [bp+TRAILER], bx
        mov [bp+TRAILER+2], ds
        pop bx
        pop ds
        call visit_header
        jnc .follow
.done:
        add sp, FRAME_SIZE
        ret

vector_entry_name:      db "KVR DS="
VECTOR_ENTRY_NAME_LENGTH equ $ - vector_entry_name
driver_signature:       db "KVR DRIVER"
