; Copyright (c) 2026 census developers.  MIT License (LICENSE.TXT).
;
; KVRLIST.COM: the chain report on the DOS machine itself, for the 8086 and
; every later CPU, in real or V86 mode.  It walks the service vector's chain
; exactly as CENSUS.COM does (the same routines, from VECTOR.INC and
; CHAIN.INC, with DOS's numbers from DOS.INC) and lists what census-report
; lists for the same memory, from its vector line on, with CRLF line ends:
; each handler the census counts with the owner of its header (a program, a
; CONFIG.SYS driver, DOS, free memory...: census_report::OwnerKind), how the
; walk ended (with what lies beyond a near miss), a memory arena that is
; damaged (or none, when the first block DOS names is none, as census-report
; then finds none), a warning for each handler that lies in free memory or
; in the memory DOS gave the lister (its own, from its PSP to the top at
; PSP:0002, and any block its PSP owns, or a block owned by a KVRLIST or
; KVRDUMP), and the total with the census's exit status.  Each routine names
; the C++ function it mirrors.
;
;   KVRLIST [HEX]     the vector in hexadecimal, read as census-report reads
;                     --vector; without it "KVR DS" from the environment, as
;                     the census reads it; else 66h
;   KVRLIST /?        a short usage
; Exit status: 0 when the listing is written; 1 when it cannot be (one line
; on handle 2), or when the memory DOS gave it is too small for its buffers
; and stack; 2 for an operand that holds no number or an unknown switch (the
; usage on handle 2).
;
; What the program relies on and keeps to:
;   - at entry only CS = DS = ES = SS = the PSP's segment, the PSP and the
;     program inside the block DOS gave it, which ends at the paragraph that
;     PSP:0002 names; SP is not trusted (DOSBox sets FFFEh whatever the
;     block's size).  Before the first push the top is checked against the
;     end of the buffers and the stack (MEMORY_PARAGRAPHS from the PSP on),
;     and SP moved to the stack's top; the direction flag is cleared here,
;     and every register and variable is set before it is read (DOS zeroes
;     no memory);
;   - ES is the program's own segment wherever a string instruction runs,
;     so that none needs a segment override (an 8086 drops an override on a
;     REP string instruction that an interrupt resumes); other reads of
;     foreign memory name their segment;
;   - foreign memory is read a byte at a time wherever a word could
;     straddle offset FFFFh (an 8086 wraps there, a 386 faults);
;   - writes go only to its own memory, below the top: the stack, its
;     variables, its output buffer and the NUL that ends the command tail
;     in its PSP (in too little memory only the stack, in the PSP's FCBs
;     and command tail, for the one line and the exit); interrupts stay
;     enabled;
;   - the only services used are INT 21h functions 40h (write, to handles
;     1 and 2), 52h (the list of lists, for the memory arena) and 4Ch (end).

; The sections, in the order they stand:
;   the start        start, too_little, usage_error, from_environment: the
;                    vector, from the operand or the environment
;   the report       vector_chosen, report_summary, exit, and the steps
;                    vector_chosen calls, as census_report::report_chain
;                    takes them: test_a20 (with wrap_linear),
;                    find_arena, report_vector,
;                    report_handlers, report_end, report_arena (then
;                    put_findings, among the findings)
;   the walk         walk_twice and the census's walk (CHAIN.INC), its ends
;                    (walk_ended, walk_met, walk_bound) and steps
;                    (list_second_round, list_counted), linear_address
;   the end          put_beyond, put_end, put_near_miss, signature_at
;   the arena        arena_walk, read_block, check_upper_memory,
;                    is_block_type
;   the owners       put_owner, header_paragraph, owner_name, device_owner
;   the findings     put_findings, put_finding, put_warning_head, same_text
;   the names        path_name, take_block_name, take_name, is_name_byte,
;                    byte_in_table
;   the output       put_far, put_hex_number, put_hex, put_decimal,
;                    put_text, put_char, flush, write_failed, write_text,
;                    write_bytes
;   the value        parse_vector_value, read_vector_number,
;                    skip_white_space, the text cursor (VECTOR.INC)
;   the texts        the signature, the usage, the listing's words
;   the variables    the walk's state as one block, the others, the output
;                    buffer and the stack, behind the program's bytes

        CPU 8086
        BITS 16
        ORG 100h

%include "DOS.INC"
%include "VECTOR.INC"
%include "CHAIN.INC"

COMMAND_TAIL_MOST       equ 7Eh         ; so that its NUL stays inside the PSP

LISTED                  equ 0           ; exit statuses, as census-report's
NOT_WRITTEN             equ 1
USAGE_ERROR             equ 2

OUT_BUFFER_SIZE         equ 1024        ; one write per 1 KiB of listing
STACK_SIZE              equ 256         ; the deepest call, DOS's and an
                                        ; interrupt's frames, with room to spare
SMALL_STACK_TOP         equ 100h        ; in too little memory: below the
                                        ; program

LAST_TABLE_VECTOR       equ 0FFh        ; past it an entry lies outside the
                                        ; vector table, hooked by no program
ARENA_WHOLE             equ 0           ; arena_walk's ends
ARENA_NOT_A_BLOCK       equ 1
ARENA_SIZE              equ 2
ENVIRONMENT_LIMIT       equ 8000h
PROGRAM_PATH_LIMIT      equ 128

END_SIGNATURE           equ 0           ; end_kind
END_LOOP                equ 1
WALK_SILENT             equ 0           ; walk_mode and round_mode: what the
WALK_LINES              equ 1           ; handlers counted now write: nothing,
WALK_BEYOND             equ 2           ; their lines, their lines without
WALK_FINDINGS           equ 3           ; a total, their findings
NEAR_MISS_BYTES         equ 3           ; a near miss differs in 1 to 3 bytes
A20_TEST_BYTES          equ 512         ; of the vector table, against FFFF:0010

POSITION_WIDTH          equ 7           ; the handler line's columns, each with
COUNT_WIDTH             equ 7           ; the two spaces before it

; The walk's steps, as census_report's observers take them.
%macro WALK_SECOND_ROUND 0
        call list_second_round
%endmacro
%macro HEADER_COUNTED 0
        call list_counted
%endmacro

; --- The start: the vector from the operand or the environment --------------

; mirrors census-report's main (report_main.cpp) up to the report: the
; vector from the operand, read as --vector's text, else by the census's
; rule; the usage for "/?"
;   never returns
start:
        cld
        TAKE_OWN_STACK too_little, stack_top
        mov word [out_pos], out_buffer
        ; The command tail, as a text that ends at a NUL, as an argument does.
        mov bl, [COMMAND_TAIL_LENGTH]
        cmp bl, COMMAND_TAIL_MOST
        jbe .tail_length
        mov bl, COMMAND_TAIL_MOST
.tail_length:
        mov bh, 0
        mov [bx+COMMAND_TAIL], bh
        mov si, COMMAND_TAIL
        mov dx, TEXT_SEGMENT_END
        call skip_white_space
        test al, al
        jz from_environment
        cmp al, '/'
        je .switch
        xor cx, cx
        call read_vector_number
        jc vector_chosen
        mov si, text_no_number
        jmp short usage_error
.switch:                                ; only "/?", then white space or the end
        call advance
        cmp al, '?'
        jne .unknown_switch
        inc si
        mov di, si
        call skip_white_space
        test al, al
        jz .help
        cmp si, di
        jne .help
.unknown_switch:
        mov si, text_unknown_switch
        jmp short usage_error
.help:
        mov si, text_usage
        mov bx, STANDARD_OUTPUT
        call write_text
        jc write_failed
        mov al, LISTED
        jmp exit

; The one line for a block too small for the buffers and the stack, from a
; stack in the PSP's FCBs and command tail, which the PSP always holds.
;   never returns
too_little:
        mov sp, SMALL_STACK_TOP
        mov si, text_too_little
        mov bx, STANDARD_ERROR
        call write_text
        mov al, NOT_WRITTEN
        jmp exit

; mirrors census-report's usage_error: the problem, then the usage, on
; handle 2, and status 2
;   in:  SI = the problem's line; never returns
usage_error:
        mov bx, STANDARD_ERROR
        call write_text
        mov si, text_usage
        call write_text
        mov al, USAGE_ERROR
        jmp exit

; mirrors census::select_service_vector over platform::EnvironmentBlock
;   in:  DS = ES = the PSP's segment
;   out: on into vector_chosen with BX = the service vector number
from_environment:
        ENVIRONMENT_TEXT
        FIND_VECTOR_ENTRY .default
        call parse_vector_value
        jc .number_read
.default:                       ; census::select_service_vector's default
        mov bx, DEFAULT_SERVICE_VECTOR
.number_read:
        push cs
        pop ds
        ; and on into vector_chosen

; --- The report -------------------------------------------------------------

; mirrors census_report::report_chain with TextView, its arena found by
; INT 21h function 52h instead of find_arena: the report's steps in turn
;   in:  BX = the service vector number, DS = ES = SS = the PSP's segment
;   never returns
vector_chosen:
        mov [vector_number], bx
        call test_a20
        call find_arena
        call report_vector
        call report_handlers
        call report_end
        call report_arena
        call put_findings
        ; and on into report_summary

; mirrors census_report::TextView::summary: the total and the exit status,
; then the end of the listing
;   in:  main_total; DS = CS
;   never returns
report_summary:
        mov si, text_total
        call put_text
        xor dx, dx
        mov ax, [main_total]
        xor cx, cx
        call put_decimal
        mov si, text_status
        call put_text
        xor dx, dx
        mov al, [main_total]            ; census::census_status
        mov ah, 0
        call put_decimal
        mov si, text_crlf
        call put_text
        mov di, [out_pos]
        call flush
        mov al, LISTED
        ; and on into exit

; mirrors platform::end_process
;   in:  AL = the exit status; never returns
exit:
        mov ah, DOS_TERMINATE
        int 21h

; The arena DOS keeps, from the list of lists (INT 21h function 52h): its
; first block and upper memory's, and whether upper memory is followed
;   in:  DS = CS
;   out: first_block, upper_block, upper_followed
;   clobbers AX, BX, DX, SI, ES
find_arena:
        mov ah, DOS_LIST_OF_LISTS
        int 21h                         ; ES:BX = the list of lists
        mov al, [es:bx+LIST_FIRST_BLOCK]
        mov ah, [es:bx+LIST_FIRST_BLOCK+1]
        mov [first_block], ax
        mov al, [es:bx+LIST_UPPER_BLOCK]
        mov ah, [es:bx+LIST_UPPER_BLOCK+1]
        mov [upper_block], ax
        jmp check_upper_memory

; mirrors census_report::detail::a20_test_wraps: whether the bytes from
; FFFF:0010 on read as the vector table's from 0000:0000 (the A20 line off,
; as on an 8086), read only, a word at a time (no word passes offset FFFFh)
;   in:  DS = CS
;   out: a20_wraps = 1 when all A20_TEST_BYTES are alike, else 0
;   clobbers AX, CX, SI, ES
test_a20:
        mov byte [a20_wraps], 0
        mov ax, 0FFFFh
        mov es, ax
        xor si, si
        mov cx, A20_TEST_BYTES / 2
        push ds
        mov ds, si
.word:
        mov ax, [si]
        cmp ax, [es:si+10h]
        jne .differs
        inc si
        inc si
        loop .word
        pop ds
        mov byte [a20_wraps], 1
        ret
.differs:
        pop ds
        ret

; mirrors census_report::detail::read_at: where a header is read, 1 MiB
; lower at and past 100000h when the A20 line is off
;   in:  DX:AX = its linear address; DS = CS
;   out: DX:AX = the linear address read; read_wrapped = 1 when wrapped
;   preserves everything else
wrap_linear:
        mov byte [read_wrapped], 0
        cmp dx, 10h
        jb .done
        cmp byte [a20_wraps], 0
        je .done
        sub dx, 10h
        mov byte [read_wrapped], 1
.done:
        ret

; mirrors census_report::TextView::vector: the vector line, its entry and
; the handler it holds, then the handler lines' heading
;   in:  vector_number; DS = SS = CS
;   out: walk_start and main_start = the first handler; ES = CS
;   clobbers AX, BX, CX, DX, SI
report_vector:
        mov si, text_vector
        call put_text
        mov dx, [vector_number]
        call put_hex_number
        mov si, text_entry
        call put_text
        mov bx, [vector_number]
        VECTOR_ENTRY_ADDRESS
        push ds
        pop es
        push cs
        pop ds
        call put_far
        les bx, [es:bx]                 ; the first handler
        mov [walk_start], bx
        mov [walk_start+2], es
        mov [main_start], bx
        mov [main_start+2], es
        mov si, text_holds
        call put_text
        call put_far
        mov si, text_columns
        call put_text
        push cs
        pop es
        ret

; mirrors census_report::detail::list_handlers: the handler lines of the
; walk from the first handler, and its end
;   in:  walk_start; DS = ES = SS = CS
;   out: main_total = the walk's total; end_kind, end_at, end_index
;   clobbers AX, BX, CX, DX, SI, DI, BP
report_handlers:
        mov byte [walk_mode], WALK_LINES
        call walk_twice
        mov ax, [total]
        mov [main_total], ax
        ret

; mirrors census_report::TextView::end after detail::read_end and
; detail::owned_end, and detail::hand_over's walk beyond a near miss
;   in:  end_kind, end_at, end_index; DS = SS = CS
;   clobbers AX, BX, CX, DX, SI, DI, BP, ES
report_end:
        call put_end
        cmp byte [end_kind], END_LOOP
        je .done
        les bx, [end_at]
        mov ax, es
        or ax, bx
        jz .done                        ; a null link is no near miss
        call put_near_miss
        jc .done
        jmp put_beyond
.done:
        ret

; mirrors census_report::detail::arena_record with TextView::arena_walked:
; the arena line when it is damaged, or none is found
;   in:  first_block; DS = CS
;   clobbers AX, BX, CX, DX, SI, ES
report_arena:
        mov cl, 0
        call arena_walk
        mov si, text_not_a_block
        cmp ah, ARENA_NOT_A_BLOCK
        je .not_a_block
        mov si, text_size_past
        jb .done
        jmp short .damaged
.not_a_block:                           ; a first block that is none: no
        cmp dx, [first_block]           ; arena, as census-report finds none
        jne .damaged                    ; behind such a list of lists
        mov si, text_no_arena
        jmp put_text
.damaged:
        push si
        mov si, text_arena_damaged
        call put_text
        mov ch, 4
        call put_hex
        pop si
        jmp put_text
.done:
        ret

; --- The walk, as the census walks ------------------------------------------

; mirrors census_report::detail::find_end, then list_handlers: the walk
; once without a word, to learn whether the chain loops, then again listing
; the round that makes the total (the first, or the second on a loop)
;   in:  walk_start = the first handler, walk_mode, DS = ES = SS = CS
;   out: end_kind, end_at and end_index as the listing walk ended, total its
;        total, and its handlers listed
;   clobbers AX, BX, CX, DX, SI, DI, BP
walk_twice:
        mov byte [round_mode], WALK_SILENT
        mov byte [walk_lists], WALK_SILENT
        call .walk
        mov al, [walk_mode]
        mov [walk_lists], al
        cmp byte [end_kind], END_LOOP   ; list from the start unless it loops
        jne .listed_round
        mov al, WALK_SILENT
.listed_round:
        mov [round_mode], al
.walk:
        xor ax, ax
        mov [total], ax
        mov [position], ax
        mov [position+2], ax
        lds bx, [walk_start]
        ; and on into walk_driver_chain, which returns to the caller

        WALK_DRIVER_CHAIN walk_met, walk_bound
        VISIT_HEADER walk_ended
        CHAIN_LINK

; mirrors census_report::detail::EndFinder::ended_at and looped_back_to:
; keep how the walk ended, and return from it to walk_driver_chain's caller
;   in:  DS:BX = the header without the signature (walk_ended) or the
;        handler linked back to (walk_met, walk_bound); DI:DX = `left`,
;        BP = the walk's frame
;   out: end_kind, end_at, end_index (the position of the handler linked
;        back to: the trailer's steps, next_move - left); DS = CS
walk_ended:
        mov al, END_SIGNATURE
        jmp short walk_end
walk_bound:                             ; the trailer took next_move steps
        xor dx, dx
        mov di, dx
walk_met:
        mov al, END_LOOP
walk_end:
        mov cx, ds
        push cs
        pop ds
        mov [end_kind], al
        mov [end_at], bx
        mov [end_at+2], cx
        mov ax, [bp+NEXT_MOVE]
        sub ax, dx
        mov [end_index], ax
        mov ax, [bp+NEXT_MOVE+2]
        sbb ax, di
        mov [end_index+2], ax
        lea sp, [bp+WALK_FRAME]
        ret

; mirrors census_report::detail::HandlerLister::second_round
;   preserves everything
list_second_round:
        push ax
        mov al, [cs:walk_lists]
        mov [cs:round_mode], al
        mov word [cs:total], 0
        pop ax
        ret

; mirrors census_report::detail::HandlerLister::counted
;   in:  DS:BX = a handler whose header carries the signature, ES = CS
;   out: its unit count added to total; as round_mode says, its line or its
;        finding written
;   clobbers AX, CX, SI
list_counted:
        push ds
        push es
        push bx
        push dx
        push di
        push bp
        mov cl, [bx+COUNT_OFFSET]
        mov ax, ds
        push cs
        pop ds
        mov es, ax                      ; ES:BX = the handler
        mov ch, 0
        add [total], cx
        cmp byte [round_mode], WALK_SILENT
        je .not_listed
        cmp byte [round_mode], WALK_FINDINGS
        jne .line
        call put_finding
.not_listed:
        jmp .done                       ; past a short jump's reach
.line:
        mov [line_units], cl
        mov ax, [position]
        mov dx, [position+2]
        mov cx, POSITION_WIDTH
        call put_decimal
        add word [position], 1
        adc word [position+2], 0
        mov si, text_gap
        call put_text
        call put_far
        mov si, text_gap
        call put_text
        call linear_address
        call wrap_linear
        mov [line_linear], ax
        mov [line_linear+2], dx
        mov ch, 2
        call put_hex
        mov dx, [line_linear]
        mov ch, 4
        call put_hex
        xor dx, dx
        mov al, [line_units]
        mov ah, 0
        mov cx, COUNT_WIDTH
        call put_decimal
        mov si, text_no_total
        cmp byte [round_mode], WALK_BEYOND
        je .total_put
        xor dx, dx
        mov ax, [total]
        mov cx, COUNT_WIDTH
        call put_decimal
        mov si, text_gap
.total_put:
        call put_text
        mov ax, [line_linear]
        mov dx, [line_linear+2]
        call put_owner
        mov si, text_crlf
        cmp byte [read_wrapped], 0
        je .line_end
        mov si, text_wrapped
.line_end:
        call put_text
.done:
        pop bp
        pop di
        pop dx
        pop bx
        pop es
        pop ds
        ret

; mirrors census::linear_address
;   in:  ES:BX an address
;   out: DX:AX = ES * 16 + BX (up to 10FFEFh)
;   clobbers CL
linear_address:
        mov ax, es
        mov cl, 4
        rol ax, cl
        mov dx, ax
        and dx, 0Fh
        and al, 0F0h
        add ax, bx
        adc dx, 0
        ret

; --- The end of the walk, and what lies beyond a near miss ------------------

; mirrors census_report::detail::hand_over's walk beyond a near miss (the
; end census_report::detail::find_chain_facts found, then list_handlers)
; with TextView: the handlers the link of the near-miss header leads to,
; walked as the census walks (`none` when the header it leads to lacks the
; signature), and how that ends
;   in:  ES:BX = the near-miss header, DS = SS = CS
;   clobbers AX, BX, CX, DX, SI, DI, BP, ES
put_beyond:
        push es
        pop ds
        call chain_link                 ; DS:BX = the header's link
        mov [cs:walk_start], bx
        mov [cs:walk_start+2], ds
        push ds
        pop es
        push cs
        pop ds
        mov si, text_beyond
        call put_text
        mov di, SIGNATURE_OFFSET        ; no handler beyond: the heading says
        call signature_at               ; none, as TextView's
        mov si, text_crlf
        je .heading_ended
        mov si, text_none
.heading_ended:
        call put_text
        push cs
        pop es
        mov byte [walk_mode], WALK_BEYOND
        call walk_twice
        mov si, text_beyond_prefix
        call put_text
        jmp put_end

; mirrors census_report::TextView::end after detail::read_end and
; detail::owned_end, up to the near miss: a missing signature's line names
; the owner of the memory read, as a handler line does
;   in:  end_kind, end_at, end_index, a20_wraps; DS = CS
;   out: the end line ("end: ..."), CRLF
;   clobbers AX, BX, CX, DX, SI, DI, ES
put_end:
        mov si, text_end
        call put_text
        les bx, [end_at]
        cmp byte [end_kind], END_LOOP
        je .loop
        mov ax, es
        or ax, bx
        jnz .signature
        mov si, text_null_link
        jmp put_text
.signature:
        call put_far
        mov si, text_owner_open
        call put_text
        push es
        push bx
        call linear_address
        call wrap_linear
        call put_owner
        pop bx
        pop es
        mov si, text_owner_close
        cmp byte [read_wrapped], 0
        je .owner_closed
        mov si, text_owner_wrapped
        cmp byte [walk_mode], WALK_BEYOND ; beyond a near miss the reason
        jne .owner_closed               ; would pass column 79: folded
        mov si, text_owner_wrapped_fold
.owner_closed:
        call put_text
        mov si, text_no_signature
        call put_text
        xor di, di
.byte_hex:
        mov dl, [es:bx+di+SIGNATURE_OFFSET]
        mov ch, 2
        call put_hex
        mov al, ' '
        call put_char
        inc di
        cmp di, SIGNATURE_LENGTH
        jb .byte_hex
        mov al, '"'
        call put_char
        xor di, di
.byte_text:                             ; printable, in text_view.cpp
        mov al, [es:bx+di+SIGNATURE_OFFSET]
        cmp al, 20h
        jb .unprintable
        cmp al, 7Fh
        jb .printable
.unprintable:
        mov al, '.'
.printable:
        call put_char
        inc di
        cmp di, SIGNATURE_LENGTH
        jb .byte_text
        mov si, text_is_not
        call put_text
        mov si, driver_signature
        call put_text
        mov si, text_quote_end
        jmp put_text
.loop:
        mov si, text_links_back
        call put_text
        mov ax, [end_index]
        mov dx, [end_index+2]
        xor cx, cx
        call put_decimal
        mov si, text_at
        call put_text
        call put_far
        mov si, text_a_loop
        jmp put_text

; mirrors census_report::detail::near_miss_at with TextView::near_miss
;   in:  ES:BX = the header that ends the walk (it lacks the signature), DS = CS
;   out: CF clear with the near-miss line written when at most three of its
;        signature bytes differ, or the signature stands one byte early or
;        late (in that order); CF set and nothing written otherwise
;   clobbers AX, CX, DX, SI, DI, BP
put_near_miss:
        xor di, di
        mov ah, 0
.count:
        mov al, [es:bx+di+SIGNATURE_OFFSET]
        cmp al, [driver_signature+di]
        je .same
        inc ah
.same:
        inc di
        cmp di, SIGNATURE_LENGTH
        jb .count
        dec ah                          ; 1 to NEAR_MISS_BYTES onto 0 and up
        cmp ah, NEAR_MISS_BYTES
        jae .shifted
        mov si, text_near_miss
        call put_text
        mov bp, text_byte
        xor di, di
.differs:
        mov dl, [es:bx+di+SIGNATURE_OFFSET]
        cmp dl, [driver_signature+di]
        je .next
        mov si, bp
        call put_text
        lea ax, [di+SIGNATURE_OFFSET]
        xor dx, dx
        xor cx, cx
        call put_decimal
        mov si, text_is
        call put_text
        mov dl, [es:bx+di+SIGNATURE_OFFSET]
        mov ch, 2
        call put_hex
        mov si, text_not
        call put_text
        mov dl, [driver_signature+di]
        call put_hex
        mov bp, text_next_byte
.next:
        inc di
        cmp di, SIGNATURE_LENGTH
        jb .differs
        mov si, text_crlf
        jmp short .written
.shifted:
        mov di, SIGNATURE_OFFSET-1
        mov si, text_early
        call signature_at
        je .shift_found
        mov di, SIGNATURE_OFFSET+1
        mov si, text_late
        call signature_at
        je .shift_found
        stc
        ret
.shift_found:
        push si
        mov si, text_near_miss
        call put_text
        pop si
.written:
        call put_text
        clc
        ret

; Whether the signature stands at byte DI of the header at ES:BX.
;   out: ZF set when it does
;   clobbers AL, CX, DI
signature_at:
        push si
        mov si, driver_signature
        add di, bx
        mov cx, SIGNATURE_LENGTH
.compare:
        mov al, [es:di]
        inc di
        cmp al, [si]
        lea si, [si+1]                  ; which keeps the compare's flags
        loope .compare
        pop si
        ret

; --- The arena --------------------------------------------------------------

; mirrors census_report::walk_arena with Owners::block_holding: the arena
; from its first block, to the trusted block whose data hold paragraph DI,
; or to its end.  A block is trusted when it is 'M' or 'Z' and its data end
; at or below paragraph FFFFh (an 'M' also leaves room for the block behind
; it); 'M' goes on behind itself.  A 'Z' ends the walk unless upper memory
; is followed (upper_followed) and the walk is not in it yet: then the root
; itself marked 'Z' goes on behind itself, and a 'Z' below the root goes on
; at the root.  Blocks only ever lie higher up, so the walk ends.
;   in:  DI = the paragraph to look for, CL = 1 to look for it, 0 to walk
;        the whole arena; DS = CS
;   out: CF clear when found, with AX = that block's owner word, ES = the
;        block and SI = its size; else CF set with AH = ARENA_WHOLE (the
;        arena ended cleanly), or ARENA_NOT_A_BLOCK or ARENA_SIZE with DX =
;        the damaged block
;   clobbers BX, CH, DX, SI, ES
arena_walk:
        mov dx, [first_block]
        mov ch, 0                       ; 1 once in upper memory
.block:                                 ; DX = the block's paragraph
        call read_block
        jne .stop
.trusted:
        test cl, cl
        jz .behind
        push di
        sub di, dx                      ; the data's paragraphs from P + 1: less
        dec di                          ; than the size only inside the block
        cmp di, si                      ; (no trusted block passes 10000h)
        pop di
        jb .found
.behind:
        cmp al, MIDDLE_BLOCK
        je .next
        test ch, ch
        jnz .whole                      ; the 'Z' of upper memory
        test bx, bx
        jz .whole                       ; a 'Z' that ends at the top
        cmp byte [upper_followed], 0
        je .whole
        mov ch, 1
        mov ax, [upper_block]
        cmp dx, ax
        je .next                        ; the root marked 'Z': on behind it
        cmp ax, bx
        jb .whole
        mov bx, ax
.next:
        mov dx, bx
        jmp short .block
.found:
        mov ax, [es:BLOCK_OWNER]
        clc
        ret
.whole:
        mov ah, ARENA_WHOLE
.stop:
        stc
        ret

; mirrors census_report::detail::read_block: the block at paragraph DX
;   out: ZF set when it is trusted, with ES = DX, AL its type, SI its size
;        and BX the paragraph behind it (0 for a 'Z' that ends at the top);
;        else ZF clear with AH = ARENA_NOT_A_BLOCK or ARENA_SIZE
read_block:
        mov es, dx
        mov al, [es:BLOCK_TYPE]
        mov ah, ARENA_NOT_A_BLOCK
        call is_block_type
        jne .done
        mov si, [es:BLOCK_SIZE]
        mov ah, ARENA_SIZE
        mov bx, dx
        stc
        adc bx, si                      ; BX = the block behind it, mod 10000h
        jnc .trusted
        jnz .done                       ; past paragraph 10000h
        cmp al, LAST_BLOCK              ; at 10000h: a 'Z' ends at the top
        ret                             ; (BX = 0), an 'M' has none behind
.trusted:
        cmp al, al
.done:
        ret

; mirrors census_report::detail::follows_upper_memory: upper memory's root
; is a sound block of DOS's own, or the blocks from it walk to their end
; undamaged ('M' on behind itself, the root on behind itself even when it is
; a 'Z', the next 'Z' the end)
;   in:  DS = CS
;   out: upper_followed = 1 when it is followed, else 0
;   clobbers AX, BX, DX, SI, ES
check_upper_memory:
        mov byte [upper_followed], 0
        mov dx, [upper_block]
        cmp dx, NO_UPPER_MEMORY
        je .done
.block:
        call read_block
        jne .done
        cmp dx, [upper_block]
        jne .walked
        cmp word [es:BLOCK_OWNER], DOS_OWNER
        je .clean
.walked:
        cmp al, MIDDLE_BLOCK
        je .next
        test bx, bx
        jz .clean                       ; a 'Z' that ends at the top
        cmp dx, [upper_block]
        jne .clean
.next:
        mov dx, bx
        jmp short .block
.clean:
        mov byte [upper_followed], 1
.done:
        ret

; Whether AL is a memory block's type.
;   out: ZF set when it is 'M' or 'Z'
is_block_type:
        cmp al, MIDDLE_BLOCK
        je .done
        cmp al, LAST_BLOCK
.done:
        ret

; --- The owners -------------------------------------------------------------

; mirrors census_report::Owners::of
;   in:  DX:AX = the linear address of a handler's header, DS = CS
;   out: its owner's text written
;   clobbers AX, BX, CX, DX, SI, DI, ES
put_owner:
        mov si, text_hma
        cmp dx, 10h
        jae .put                        ; at 1 MiB and up: the HMA
        call header_paragraph
        mov cl, 1
        call arena_walk
        jnc .in_block
        mov si, text_no_owner
        jmp short .put
.in_block:
        cmp ax, DOS_OWNER
        jne .by_owner
        call device_owner
        jnc .put
        mov si, text_dos
        jmp short .put
.by_owner:
        call owner_name
.put:
        jmp put_text

; The paragraph of a header's first byte, for arena_walk.
;   in:  DX:AX = the header's linear address
;   out: DI = its paragraph; CF set at 1 MiB and up, which no block holds
;   clobbers AX, CL, DX
header_paragraph:
        cmp dx, 10h
        cmc
        jc .done
        mov cl, 4
        shr ax, cl
        ror dx, cl
        or ax, dx                       ; clears CF
        xchg di, ax
.done:
        ret

; mirrors census_report::Owners::owner_named: what owner word AX stands
; for, DOS's own blocks taken as a whole
;   in:  DS = CS
;   out: SI = its text
;   clobbers AX, BX, CX, DX, DI, ES
owner_name:
        mov si, text_free
        cmp ax, FREE_OWNER
        je .done
        mov si, text_dos
        cmp ax, DOS_OWNER
        je .done
        mov si, text_xms_umb
        cmp ax, XMS_UMB_OWNER
        je .done
        mov si, text_excluded
        cmp ax, EXCLUDED_OWNER
        je .done
        mov si, text_memory_manager
        cmp ax, FIRST_MEMORY_MANAGER_OWNER
        jae .done
        ; census_report::detail::name_from_own_block: the name in the
        ; owner's own block, the one at owner - 1 that owns itself
        mov dx, ax
        dec ax
        mov es, ax
        mov al, [es:BLOCK_TYPE]
        call is_block_type
        jne .program_segment
        cmp [es:BLOCK_OWNER], dx
        jne .program_segment
        mov si, BLOCK_NAME
        call take_block_name
        jnc .named
.program_segment:                       ; Owners::program_path_name
        mov es, dx
        cmp word [es:0], PSP_SIGNATURE
        jne .unknown
        mov di, [es:PSP_ENVIRONMENT_SEGMENT]
        test di, di
        jz .unknown
        ; the path is the owner's only while the block at environment - 1
        ; is an arena block that it owns
        push dx
        mov cl, 1
        call arena_walk
        pop dx
        jc .unknown
        cmp ax, dx
        jne .unknown
        mov ax, es
        inc ax
        cmp ax, di
        jne .unknown
        mov bx, ENVIRONMENT_LIMIT
        cmp si, ENVIRONMENT_LIMIT / 16
        jae .limit
        mov cl, 4
        shl si, cl
        mov bx, si                      ; its strings end inside the block
.limit:
        mov es, di
        call path_name
        jnc .named
.unknown:
        mov si, text_unknown
        ret
.named:
        mov si, owner_text
.done:
        ret

; mirrors census_report::Owners::dos_owner: the CONFIG.SYS driver whose
; sub-block of the DOS block at ES holds paragraph DI, in three steps: the
; block may hold sub-blocks (may_hold_sub_blocks), they are walked and
; trusted (walk_sub_blocks), and the driver's sub-block names it.
;   in:  ES = the DOS block, SI = its size, DS = CS
;   out: CF clear with SI = the owner's text ("NAME (device)" in
;        owner_text, or "?"); CF set when the header is DOS's own
;   clobbers AX, BX, CX, DX, SI, ES
device_owner:
        push di
        mov dx, es
        add dx, si                      ; DX = the parent's last paragraph
        mov bx, es
        inc bx                          ; BX = the first sub-block
        call may_hold_sub_blocks
        jc .dos
        call walk_sub_blocks
        jc .dos
        mov ax, [device_block]
        test ax, ax
        jz .dos
        mov es, ax
        mov si, BLOCK_NAME
        call take_block_name
        mov si, text_unknown
        jc .found
        mov si, text_device
.suffix:
        lodsb
        mov [di], al
        inc di
        test al, al
        jnz .suffix
        mov si, owner_text
.found:
        pop di
        clc
        ret
.dos:
        pop di
        stc
        ret

; mirrors census_report::detail::may_hold_sub_blocks: a DOS block holds
; sub-blocks (from P + 1 on) when it is named SD or SC, or not named, as
; MS-DOS 4 names none of its blocks
;   in:  ES = the DOS block, SI = its size, DS = CS
;   out: CF clear when it may hold sub-blocks
;   preserves BX, DX, DI; clobbers AX, CX, SI
may_hold_sub_blocks:
        test si, si
        jz .none
        push di
        mov si, BLOCK_NAME
        call take_block_name
        pop di
        jc .may_hold                    ; not named
        cmp word [owner_text], 'S' | 'D' << 8
        je .two_letters
        cmp word [owner_text], 'S' | 'C' << 8
        jne .none
.two_letters:
        cmp byte [owner_text+2], 0
        jne .none
.may_hold:
        clc
        ret
.none:
        stc
        ret

; mirrors census_report::detail::walk_sub_blocks, keeping the driver's
; (D or I) sub-block that holds paragraph DI: each of a sub-block's type,
; its data at +1 (the sub-block or the one behind it) and their size at
; +3, up to the parent's end or a paragraph of no sub-block's type; each
; ends inside the parent, else none is trusted
;   in:  BX = the first sub-block, DX = the parent's last paragraph,
;        DI = the paragraph, DS = CS
;   out: CF clear with device_block = the driver's sub-block, or 0; CF set
;        when a sub-block does not end inside the parent
;   clobbers AX, BX, CX, SI, ES
walk_sub_blocks:
        mov word [device_block], 0
.sub_block:                             ; BX = the sub-block's paragraph
        mov es, bx
        mov al, [es:BLOCK_TYPE]
        mov si, sub_block_types
        call byte_in_table
        jne .trusted                    ; no more sub-blocks
        mov cx, [es:SUB_BLOCK_DATA]
        cmp cx, bx
        je .data
        mov si, bx
        inc si
        jz .untrusted
        cmp cx, si
        jne .untrusted
.data:
        add cx, [es:SUB_BLOCK_SIZE]     ; CX = the paragraph behind its data
        jnc .below_top
        jnz .untrusted                  ; past 10000h
        cmp dx, 0FFFFh
        jne .untrusted
        jmp short .ends_inside
.below_top:
        cmp cx, bx
        jbe .untrusted
        mov si, cx
        dec si
        cmp si, dx
        ja .untrusted                   ; past the parent's end
.ends_inside:
        dec cx                          ; CX = its last paragraph
        cmp al, 'D'
        je .driver
        cmp al, 'I'
        jne .behind
.driver:
        cmp di, bx
        jb .behind
        cmp di, cx
        ja .behind
        mov [device_block], bx
.behind:
        cmp cx, dx
        je .trusted                     ; the parent's end
        mov bx, cx
        inc bx
        jmp short .sub_block
.trusted:
        clc
        ret
.untrusted:
        stc
        ret

; --- The findings -----------------------------------------------------------

; mirrors census_report::detail::hand_over's findings, which the report
; keeps as census_report::detail::HandlerLister::counted and owned_end find
; them: here the walk once more, from the first handler, with the finding of
; each handler of the round that makes the total, then of the header that
; ends it; for a vector whose entry lies outside the vector table
; (census_report::hooked_through_dos) only the note that says so, as
; census_report::TextView::summary writes it
;   in:  main_start, vector_number; DS = SS = CS
;   clobbers AX, BX, CX, DX, SI, DI, BP, ES
put_findings:
        cmp word [vector_number], LAST_TABLE_VECTOR
        jbe .in_table
        mov si, text_outside_table
        jmp put_text
.in_table:
        push cs
        pop es
        mov ax, [main_start]
        mov [walk_start], ax
        mov ax, [main_start+2]
        mov [walk_start+2], ax
        mov byte [walk_mode], WALK_FINDINGS
        call walk_twice
        cmp byte [end_kind], END_SIGNATURE
        jne .done
        les bx, [end_at]                ; its position follows the handlers'
        jmp short put_finding
.done:
        ret

; mirrors census_report::detail::own's finding, census_report::finding_at,
; with TextView::finding
;   in:  ES:BX = a header, position = its place in the walk; DS = CS
;   out: its warning written when it lies in free memory or the lister's;
;        position + 1
;   clobbers AX, BX, CX, DX, SI, DI, ES
put_finding:
        mov [finding_at], bx
        mov [finding_at+2], es
        call linear_address
        call wrap_linear
        call header_paragraph
        jc .none
        mov si, text_kvrlist
        mov ax, di                      ; in its own memory: PSP <= paragraph
        mov dx, cs                      ; < the top (PSP:0002, above the PSP)
        sub ax, dx
        mov cx, [PSP_TOP]
        sub cx, dx
        cmp ax, cx
        jb .lister
        mov cl, 1
        call arena_walk
        jc .none
        mov si, text_kvrlist
        mov dx, cs
        cmp ax, dx                      ; a block its PSP owns
        je .lister
        cmp ax, FREE_OWNER
        je .free
        call owner_name
        cmp si, owner_text
        jne .none
        mov di, text_kvrlist
        call same_text
        je .lister
        mov di, text_kvrdump
        call same_text
        jne .none
.lister:
        push si
        call put_warning_head
        mov si, text_lister_memory
        call put_text
        pop si
        call put_text
        mov si, text_when_started
        jmp short .unhooked
.free:
        call put_warning_head
        mov si, text_free_memory
.unhooked:
        call put_text
        mov si, text_unhooked
        call put_text
.none:
        add word [position], 1
        adc word [position+2], 0
        ret

; "warning: handler N at SSSS:OOOO lies in ", of the header at finding_at
;   clobbers AX, BX, CX, DX, SI, ES
put_warning_head:
        mov si, text_warning
        call put_text
        mov ax, [position]
        mov dx, [position+2]
        xor cx, cx
        call put_decimal
        mov si, text_at
        call put_text
        les bx, [finding_at]
        call put_far
        mov si, text_lies_in
        jmp put_text

; Whether the NUL-terminated texts at SI and DI are the same.
;   out: ZF set when they are
;   clobbers AL
same_text:
        push si
        push di
.byte:
        mov al, [si]
        cmp al, [di]
        jne .done
        inc si
        inc di
        test al, al
        jnz .byte
.done:
        pop di
        pop si
        ret

; --- The names of programs and drivers --------------------------------------

; mirrors census_report::detail::name_from_program_path
;   in:  ES = an environment block's segment, BX = how many of its bytes
;        its strings end within (16 to 8000h), DS = CS
;   out: CF clear with owner_text = the name of the program path that DOS
;        puts behind the strings (their ending NUL, then a word), without
;        its folder and extension; CF set when there is none
;   clobbers AX, CX, DX, SI, DI
path_name:
        xor si, si
        mov ah, 0                       ; the byte before, 0 before the first
.strings:
        mov al, [es:si]
        or ah, al
        jz .strings_end
        mov ah, al
        inc si
        cmp si, bx
        jb .strings
        stc
        ret
.strings_end:
        add si, 3
        mov dx, si                      ; where the name begins: past the last
        mov cx, PROGRAM_PATH_LIMIT      ; "\" or ":"
.path:
        mov al, [es:si]
        test al, al
        jz .path_end
        inc si
        cmp al, '\'
        je .folder
        cmp al, ':'
        jne .path_next
.folder:
        mov dx, si
.path_next:
        loop .path
        stc
        ret
.path_end:
        mov si, dx
        mov ah, '.'
        call take_name
        jc .done
        mov al, [es:si]                 ; a ninth byte: not a name
        test al, al
        jz .done                        ; CF clear
        cmp al, '.'
        je .done
        stc
.done:
        ret

; mirrors census_report::detail::read_name: the name in the 8 bytes at
; ES:SI into owner_text, name bytes up to a NUL or to space padding (spaces
; up to the end or a NUL)
;   out: CF clear when it is one, DI at its ending NUL in owner_text
;   clobbers AX, CX, SI
take_block_name:
        mov ah, ' '
        call take_name
        jc .done
        mov cx, owner_text + BLOCK_NAME_LENGTH
        sub cx, di                      ; the bytes behind the name
        jz .done
.padding:
        mov al, [es:si]
        test al, al
        jz .named
        cmp al, ' '
        jne .not_a_name
        inc si
        loop .padding
.named:
        clc
        ret
.not_a_name:
        stc
.done:
        ret

; A name from ES:SI into owner_text: up to BLOCK_NAME_LENGTH bytes before a
; NUL or the byte AH, each a name byte (is_name_byte)
;   out: CF clear when it is 1 to 8 such bytes, SI at the byte after them
;        and DI at the NUL that ends them in owner_text; CF set when a byte
;        is not a name's or there is none
;   clobbers AL
take_name:
        mov di, owner_text
.byte:
        mov al, [es:si]
        test al, al
        jz .end
        cmp al, ah
        je .end
        cmp di, owner_text + BLOCK_NAME_LENGTH
        je .end
        call is_name_byte
        jc .not_a_name
        mov [di], al
        inc di
        inc si
        jmp short .byte
.end:
        mov byte [di], 0
        cmp di, owner_text + 1          ; CF: no byte
        ret
.not_a_name:
        stc
        ret

; mirrors census_report::detail::is_name_byte: 21h-7Eh but none of
; . " / \ [ ] : | < > + = ; , * ?
;   in:  AL, DS = CS
;   out: CF clear when AL is a name byte
;   preserves everything else
is_name_byte:
        cmp al, 21h
        jb .done                        ; CF set
        cmp al, 7Fh
        cmc
        jc .done
        push si
        mov si, not_name_bytes
        call byte_in_table
        pop si
        clc
        jne .done
        stc
.done:
        ret

; Whether AL is one of the bytes of the NUL-terminated table at DS:SI
;   out: ZF set when it is; SI past the match or at the NUL
byte_in_table:
        cmp byte [si], 0
        je .not_in
        cmp al, [si]
        je .done
        inc si
        jmp short byte_in_table
.not_in:
        cmp si, 0                       ; ZF clear: SI is no table's NUL at 0
.done:
        ret

; --- Output: a buffer in the program's segment, written to handle 1 when
; full and at the end --------------------------------------------------------

; mirrors census_report::address_text: SSSS:OOOO of ES:BX
;   clobbers AX, CX, DX
put_far:
        mov dx, es
        mov ch, 4
        call put_hex
        mov al, ':'
        call put_char
        mov dx, bx
        jmp short put_hex

; DX in hexadecimal without leading zeros, as printf's "%X"
;   clobbers AX, CX
put_hex_number:
        mov ax, dx
        mov ch, 0
        mov cl, 4
.digit:
        inc ch
        shr ax, cl
        jnz .digit
        ; and on into put_hex

; The low CH (1 to 4) hexadecimal digits of DX, upper case, as printf's
; "%0*X"
;   clobbers AX, CL; preserves DX
put_hex:
        mov cl, 4
        mov ah, 4                       ; the digits left of DX's four
.nibble:
        rol dx, cl
        cmp ah, ch
        ja .next
        mov al, dl
        and al, 0Fh
        cmp al, 10
        sbb al, 69h
        das
        call put_char
.next:
        dec ah
        jnz .nibble
        ret

; DX:AX in decimal, after spaces up to a width of CX, as printf's "%*lu"
;   clobbers AX, CX, DX
put_decimal:
        push bx
        push si
        push di
        mov bx, 10
        xor si, si                      ; the digits pushed
.divide:
        mov di, ax
        mov ax, dx
        xor dx, dx
        div bx
        xchg ax, di                     ; DI = the high word's quotient
        div bx                          ; DX = the digit
        push dx
        inc si
        mov dx, di
        or di, ax
        jnz .divide
.pad:
        cmp cx, si
        jbe .digits
        mov al, ' '
        call put_char
        dec cx
        jmp short .pad
.digits:
        pop ax
        add al, '0'
        call put_char
        dec si
        jnz .digits
        pop di
        pop si
        pop bx
        ret

; The NUL-terminated text at SI, as fputs
;   clobbers AL, SI
put_text:
        lodsb
        test al, al
        jz .done
        call put_char
        jmp short put_text
.done:
        ret

; AL into the buffer, as fputc
;   preserves everything
put_char:
        push di
        mov di, [out_pos]
        mov [di], al
        inc di
        cmp di, out_buffer + OUT_BUFFER_SIZE
        jne .kept
        call flush
.kept:
        mov [out_pos], di
        pop di
        ret

; Writes the buffer up to DI to handle 1, as fflush, or ends the program
; when it cannot
;   out: DI = out_buffer; preserves the rest
flush:
        push ax
        push bx
        push cx
        push dx
        mov dx, out_buffer
        mov cx, di
        sub cx, dx
        jz .written                     ; no write of 0 bytes: it would truncate
        mov bx, STANDARD_OUTPUT
        call write_bytes
        jc write_failed
.written:
        mov di, out_buffer
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; mirrors census-report's finish_output after a failed write: one line on
; handle 2, status 1
write_failed:
        push cs
        pop ds
        mov si, text_write_failed
        mov bx, STANDARD_ERROR
        call write_text
        mov al, NOT_WRITTEN
        jmp exit

; The NUL-terminated text at SI to handle BX, in one write
;   out: CF set when DOS wrote fewer bytes or failed
;   clobbers AX, CX, DX, SI
write_text:
        mov dx, si
.length:
        lodsb
        test al, al
        jnz .length
        mov cx, si
        sub cx, dx
        dec cx
        ; and on into write_bytes

; CX bytes at DX to handle BX, in one write (INT 21h function 40h)
;   out: CF set when DOS wrote fewer bytes or failed
;   clobbers AX
write_bytes:
        mov ah, DOS_WRITE
        int 21h
        jc .done
        cmp ax, cx                      ; CF: fewer bytes than asked
.done:
        ret

; --- The value --------------------------------------------------------------

; The reading of a value, the census's own (VECTOR.INC), called here for
; the command tail and for the value of "KVR DS".

; mirrors census::parse_vector_value
;   in:  DS:SI the value text, DX = TEXT_SEGMENT_END (or the text ends at a
;        NUL), CH = 0
;   out: CF set when the text holds a number, BX = its low 16 bits
;   clobbers AX, CX, DX, SI, DI, BP
parse_vector_value:
        call skip_white_space
        ; and on into read_vector_number

; mirrors census::parse_vector_value after the white space
;   in:  DS:SI the character after the white space, AL = it, DX and CH as
;        for parse_vector_value
;   out: as parse_vector_value's
read_vector_number:
        READ_VECTOR_NUMBER
        ret

; mirrors the white space census::parse_vector_value skips
;   in:  DS:SI a text, DX the offset at which it ends
;   out: SI at its first other character, AL = that (0 at the end)
;   preserves everything else
skip_white_space:
        SKIP_WHITE_SPACE
        ret

        TEXT_CURSOR

; --- The texts --------------------------------------------------------------

        VECTOR_ENTRY_NAME
        DRIVER_SIGNATURE
        db 0                            ; ends it as a text too

text_usage:
        db "usage: KVRLIST [HEX]", 13, 10
        db "Lists the handlers the census counts on service vector "
        db "HEX (else the"
        db 13, 10
        db "one KVR DS names, else 66), the program owning each, and the total."
        db 13, 10, 0
text_no_number:
        db "KVRLIST: the operand holds no hexadecimal number", 13, 10, 0
text_unknown_switch:
        db "KVRLIST: unknown switch", 13, 10, 0
text_write_failed:
        db "KVRLIST: cannot write the listing", 13, 10, 0
text_too_little:
        db "KVRLIST: not enough memory", 13, 10, 0
text_vector:            db "vector ", 0
text_entry:             db "h: entry ", 0
text_holds:             db " holds ", 0
text_columns:
        db 13, 10, "      #  handler    linear  units  total  owner", 13, 10, 0
text_no_total:          db "      -"
text_gap:               db "  ", 0
text_end:               db "end: ", 0
text_beyond_prefix:     db "beyond ", 0
text_null_link:         db "a null link, 0000:0000, ends the chain", 13, 10, 0
text_owner_open:        db " (owner ", 0
text_owner_close:       db ")", 0
text_owner_wrapped:     db ", wrapped)", 0
text_owner_wrapped_fold: db ", wrapped)", 13, 10, "   ", 0
text_wrapped:           db " (wrapped)", 13, 10, 0
text_no_signature:      db " does not carry the signature:", 13, 10
                        db "     ", 0 ; the ten bytes on a line of their own
text_is_not:            db '" is not "', 0
text_quote_end:         db '"'
text_crlf:              db 13, 10, 0
text_links_back:        db "the last handler links back to handler ", 0
text_at:                db " at ", 0
text_a_loop:            db " (a loop)", 13, 10, 0
text_near_miss:         db "near miss: ", 0
text_next_byte:         db "; "
text_byte:              db "byte ", 0
text_is:                db " is ", 0
text_not:               db ", not ", 0
%assign early_offset SIGNATURE_OFFSET - 1
%assign late_offset SIGNATURE_OFFSET + 1
%defstr EARLY_OFFSET_TEXT early_offset
%defstr LATE_OFFSET_TEXT late_offset
text_early:             db "the signature stands at byte ", EARLY_OFFSET_TEXT
                        db ", one byte early", 13, 10, 0
text_late:              db "the signature stands at byte ", LATE_OFFSET_TEXT
                        db ", one byte late", 13, 10, 0
text_beyond:            db "beyond it, not counted:", 0
text_none:              db " none", 13, 10, 0
text_arena_damaged:     db "arena: damaged at ", 0
text_no_arena:          db "arena: none found", 13, 10, 0
text_not_a_block:       db "h (not an M or Z block)", 13, 10, 0
text_size_past:         db "h (its size runs past FFFFh)", 13, 10, 0
text_total:             db "total ", 0
text_status:            db ", exit status ", 0
text_free:              db "free", 0
text_dos:               db "DOS", 0
text_unknown:           db "?", 0
text_no_owner:          db "-", 0
text_hma:               db "HMA", 0
text_xms_umb:           db "XMS UMB", 0
text_excluded:          db "excluded", 0
text_memory_manager:    db "memory manager", 0
text_device:            db " (device)", 0
not_name_bytes:         db '."/\[]:|<>+=;,*?', 0
sub_block_types:        db "DEIFXCBLSTM", 0
text_warning:           db "warning: handler ", 0
text_lies_in:           db " lies in ", 0
text_free_memory:       db "free memory:", 13, 10, 0
text_lister_memory:     db "the memory DOS gave ", 0
text_when_started:      db 13, 10, "  when it started:", 13, 10, 0
text_unhooked:
        db "  the program that hooked the vector ended without unhooking it."
        db 13, 10
        db "  Run CENSUS or KVRDUMP first, on the batch file's line "
        db "right after the"
        db 13, 10
        db "  program that may have left it: they are smaller and "
        db "leave more of that"
        db 13, 10
        db "  memory as it was. Then find the program that ended "
        db "without unhooking."
        db 13, 10, 0
text_outside_table:
        db "note: no dangling warning: no program hooks an entry past "
        db "the vector table"
        db 13, 10, 0
text_kvrlist:           db "KVRLIST", 0
text_kvrdump:           db "KVRDUMP", 0

; --- The variables ------------------------------------------------------

        END_ON_PARAGRAPH

; The variables, the buffer and the stack lie behind the program's bytes,
; in the memory that the check at start finds below the top.
program_end:
        absolute program_end
out_pos:        resw 1                  ; the buffer's next free byte
first_block:    resw 1                  ; the arena's first block
upper_block:    resw 1                  ; upper memory's first block
upper_followed: resb 1                  ; its blocks walk cleanly
device_block:   resw 1                  ; the driver sub-block found, or 0
vector_number:  resw 1
a20_wraps:      resb 1                  ; FFFF:0010 on reads as 0000:0000 on
read_wrapped:   resb 1                  ; wrap_linear's last address wrapped

; The walk's state: what one walk (walk_twice, three times over: the
; handlers, beyond a near miss, the findings) is given, what it carries
; from step to step, and how it ended, for the routines after it.  Each
; with who writes it (w) and who reads it (r):
;   walk_start     w report_vector, put_beyond, put_findings  r walk_twice
;   main_start     w report_vector                 r put_findings
;   walk_mode      w report_handlers, put_beyond, put_findings
;                                     r walk_twice, put_end
;   finding_at     w put_finding                   r put_warning_head
;   round_mode     w walk_twice, list_second_round r list_counted
;   walk_lists     w walk_twice                    r list_second_round
;   end_kind, end_at, end_index
;                  w walk_end           r report_end, put_end, put_findings
;   total          w walk_twice, list_second_round, list_counted
;                                     r list_counted, report_handlers
;   main_total     w report_handlers (the handlers' total, which the walk
;                  beyond a near miss overwrites in total)
;                                                  r report_summary
;   position       w walk_twice, list_counted, put_finding
;                                     r list_counted, put_warning_head
walk_start:     resd 1                  ; where walk_twice begins
main_start:     resd 1                  ; the first handler the vector holds
walk_mode:      resb 1                  ; what the walk's listing round writes
finding_at:     resd 1                  ; the header put_finding looks at
round_mode:     resb 1                  ; what this round writes: walk_mode or
                                        ; nothing
walk_lists:     resb 1                  ; what a second round writes
end_kind:       resb 1                  ; END_SIGNATURE or END_LOOP
end_at:         resd 1                  ; the header that ended the walk
end_index:      resd 1                  ; the handler linked back to
total:          resw 1                  ; the units counted so far
main_total:     resw 1                  ; the handlers' total
position:       resd 1                  ; the next handler's place
; The walk's state ends here.
line_units:     resb 1                  ; the handler line's unit count
line_linear:    resd 1                  ; and its header's linear address
owner_text:     resb BLOCK_NAME_LENGTH + 10 ; and " (device)"
out_buffer:     resb OUT_BUFFER_SIZE
        alignb 2
                resb STACK_SIZE
stack_top:
MEMORY_PARAGRAPHS equ (stack_top - start + 100h + 15) / 16  ; from the PSP on
