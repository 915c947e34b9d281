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
;   runs the census and ends the process; never returns: the routines
;   below run on, one into the next, from select_service_vector to
;   walk_driver_chain
start:
        cld
        ; and on into select_service_vector

; mirrors census::select_service_vector over platform::EnvironmentBlock
;   in:  DS = ES = the PSP's segment
;   out: on into vector_entry_address with BX = the service vector number
;   clobbers AX, CX, DX, SI, DI, BP, DS
;   runs on into find_vector_entry and parse_vector_value, which end on
;   into vector_entry_address
select_service_vector:
        mov cx, [PSP_ENVIRONMENT_SEGMENT]
        mov ds, cx
        neg cx                          ; DX = TEXT_SEGMENT_END, or 0 when there
        sbb dx, dx                      ; is no block: its text ends before a byte
        ; and on into find_vector_entry

; mirrors platform::EnvironmentBlock::find_entry with census::match_vector_entry
;   in:  DS = the environment block's segment, DX = TEXT_SEGMENT_END (0: no
;        block), ES = the PSP's segment
;   out: on into parse_vector_value with DS:SI at the value of the first
;        "KVR DS=" entry; to parse_vector_value.default when there is none
;   clobbers AL, CX, DI
find_vector_entry:
        xor si, si
        jmp short .entry
.skip_entry:                            ; from the first character that differs,
        dec si                          ; which advance reads again
.to_entry_end:
        call advance
        jnz .to_entry_end
        inc si                          ; past the NUL, unless the text ended at
        jnz .entry                      ; the segment's last offset: peek finds
        dec si                          ; that end again
.entry:
        call peek
        jz parse_vector_value.default   ; an empty entry ends the block
        mov di, vector_entry_name
        mov cx, VECTOR_ENTRY_NAME_LENGTH
.name:                                  ; AL = the character at SI
        scasb
        jne .skip_entry
        call advance
        loop .name
        ; and on into parse_vector_value at the value, with CX = 0

; mirrors census::parse_vector_value, with census::detail::hex_digit
;   in:  DS:SI the value text, DX = TEXT_SEGMENT_END, CX = 0
;   out: on into vector_entry_address with BX = the number's low 16 bits,
;        or DEFAULT_SERVICE_VECTOR when the text holds no number
;   clobbers AX, CX, DX, SI, DI, BP
;   DI is the sign as a mask (FFFFh after "-"), BP where the number must
;   begin, CH the significant digits read so far
parse_vector_value:
        dec si                          ; advance reads the first character again
.white_space:                           ; TAB, LF, VT, FF, CR and space, uncounted
        call advance
        cmp al, ' '
        je .white_space
        cmp al, 9
        jb .limit
        cmp al, 13
        jbe .white_space
.limit:                                 ; the text ends VECTOR_TEXT_LIMIT on, or at
        test si, si                     ; the segment's last offset from 8000h on;
        js .sign                        ; either end lies past SI, so AL stands
        lea dx, [si+VECTOR_TEXT_LIMIT]
.sign:
        xor di, di
        cmp al, '+'
        je .skip_sign
        cmp al, '-'
        jne .prefix
        dec di
.skip_sign:
        call advance
.prefix:                                ; AL = the character at SI
        mov bp, si
        xor bx, bx
        mov cl, 4                       ; a digit's bits; CH = 0 from the lookup
        cmp al, '0'
        jne .digit
        call advance
        or al, 20h                      ; "X" as "x"
        cmp al, 'x'
        je .next_digit                  ; which steps past the "x"
        dec si                          ; the character after "0" is read again
.next_digit:
        call advance
.digit:                                 ; AL = the character at SI
        sub al, '0'                     ; census::detail::hex_digit
        cmp al, 10
        jb .value
        or al, 20h                      ; "A".."F" onto "a".."f": bit 5 survives the "0"
        sub al, 'a' - '0'
        cmp al, 6
        jnb .end
        add al, 10
.value:
        cmp ch, 8                       ; past 0FFFFFFFh: the digit overflows 32 bits
        jae .overflow
        shl bx, cl
        or bl, al
        or al, ch
        jz .next_digit                  ; a leading zero
        inc ch
        jmp short .next_digit
.overflow:                              ; 7FFFFFFFh, or 80000000h after "-": the
        mov bx, di                      ; low word is the mask's complement, which
        not bx                          ; the negation below leaves as it is
.end:
        xor bx, di                      ; "-" negates modulo 2^32
        sub bx, di
        cmp bp, si                      ; the text moved on: a number was read
        jc .number_read
.default:                               ; census::select_service_vector's default
        mov bx, DEFAULT_SERVICE_VECTOR
.number_read:
        ; and on into vector_entry_address

; mirrors census::vector_entry_address and the read of the first handler
;   in:  BX = the service vector number
;   out: DS:BX = the first handler
;   clobbers AX, DX
vector_entry_address:
        xchg ax, bx
        shl ax, 1                       ; the entry at number * 4 mod 65536,
        shl ax, 1
        cwd                             ; in segment 0000 or FFFF by its bit 15
        mov ds, dx
        xchg ax, bx
        lds bx, [bx]                    ; at 4k the entry never straddles FFFFh
        ; and on into walk_driver_chain, which ends the process

; mirrors census::walk_driver_chain and census::detail::count_looping_chain
;   in:  DS:BX = the first handler, ES = SS = the PSP's segment
;   out: ends the process with the low byte of the total as its status
;
; The handler is in DS:BX and the total in AL throughout (only its low byte
; reaches the status, and 65536 is a multiple of 256).  `left` is in DI:DX:
; in the first round next_move - since_mark - 1, so that the mark moves on
; the step that counts it down past 0; in the second round the leader's
; steps up to next_move, then the bound.  The rest lives in a frame at BP.
MARK            equ 0   ; far pointer
FIRST_HANDLER   equ 4   ; far pointer
TRAILER         equ 4   ; far pointer: the second round's, from the first handler
NEXT_MOVE       equ 8   ; dword
walk_driver_chain:
        xor ax, ax                      ; AL = the total
        push ax
        inc ax
        push ax                         ; next_move = 1
        dec ax
        push ds
        push bx
        push ds                         ; the mark: the first handler
        push bx
        mov bp, sp
        cwd
        mov di, ax                      ; left = 0: the mark moves after one step
.first_round:
        call visit_header
        cmp bx, [bp+MARK]
        je .at_mark_offset
.count_down:                            ; since_mark + 1
        sub dx, 1
        sbb di, 0
        jnc .first_round
        mov [bp+MARK], bx               ; since_mark reached next_move: the mark
        mov [bp+MARK+2], ds             ; moves here, next_move doubles, and left
        shl word [bp+NEXT_MOVE], 1      ; (run down to -1) takes next_move steps
        rcl word [bp+NEXT_MOVE+2], 1    ; more to the next move
        add dx, [bp+NEXT_MOVE]
        adc di, [bp+NEXT_MOVE+2]
        jmp short .first_round
.at_mark_offset:
        mov cx, ds
        cmp cx, [bp+MARK+2]
        jne .count_down
        ; The chain loops, with period = since_mark = next_move - left: the
        ; second round counts from the first handler again.
        mov al, 0
        lds bx, [bp+FIRST_HANDLER]
.lead:                                  ; the leader goes period handlers ahead,
        call visit_header               ; counting left up to next_move
        inc dx
        jnz .leader_counted
        inc di
.leader_counted:
        cmp dx, [bp+NEXT_MOVE]
        jne .lead
        cmp di, [bp+NEXT_MOVE+2]
        jne .lead
.follow:                                ; then the trailer follows from the first
        cmp bx, [bp+TRAILER]
        jne .apart
        mov cx, ds
        cmp cx, [bp+TRAILER+2]
        je census_exit                  ; they meet: each handler counted once
.apart:
        sub dx, 1                       ; the bound: left counts next_move down,
        sbb di, 0                       ; for memory that does not hold still
        jc census_exit
        push ds
        push bx
        lds bx, [bp+TRAILER]
        call chain_link
        mov [bp+TRAILER], bx
        mov [bp+TRAILER+2], ds
        pop bx
        pop ds
        call visit_header
        jmp short .follow

; mirrors census::detail::has_signature, unit_count and chain_link in turn
;   in:  DS:BX a handler, AL a total, ES = the PSP's segment
;   out: the unit count added to AL and DS:BX at the next handler; a header
;        without the signature ends the census instead, through census_exit
;        with AL as it was
;   clobbers AH, CX, SI
visit_header:
        push di
        lea si, [bx+SIGNATURE_OFFSET]
        mov di, driver_signature
        mov cx, SIGNATURE_LENGTH
        repe cmpsb                      ; DS:SI with ES:DI, no override
        pop di
        jne census_exit                 ; the first header without it ends the census
        add al, [bx+COUNT_OFFSET]
        ; and on into chain_link

; mirrors census::detail::chain_link
;   in:  DS:BX a handler
;   out: DS:BX = the handler its header links to
;   clobbers AH, CX
;   byte by byte: at handlers FFF8h-FFFAh the link's words cross FFFFh
chain_link:
        mov cl, [bx+LINK_OFFSET+2]
        mov ch, [bx+LINK_OFFSET+3]      ; CX = the segment
        mov ah, [bx+LINK_OFFSET+1]
        mov bl, [bx+LINK_OFFSET]
        mov bh, ah
        mov ds, cx
        ret

; mirrors census::census_status and platform::end_process
;   in:  AL = the low byte of the total; never returns
census_exit:
        mov ah, DOS_TERMINATE
        int 21h

; mirrors platform::EnvironmentBlockText::peek, cut off as census::LimitedText;
; advance steps past the current character first
;   in:  DS:SI the cursor, DX the offset at which the text ends
;   out: AL = the character there, 0 at DX (whose byte is never read);
;        ZF set when AL = 0
;   preserves everything else
advance:
        inc si
peek:
        mov al, 0
        cmp si, dx
        je .done
        or al, [si]
.done:  ret

vector_entry_name:      db "KVR DS="
VECTOR_ENTRY_NAME_LENGTH equ $ - vector_entry_name
driver_signature:       db "KVR DRIVER"
