; Copyright (c) 2026 census developers.  MIT License (LICENSE.TXT).
;
; CENSUS.COM: the census as a DOS program for the 8086 and every later CPU,
; in real or V86 mode.  It behaves exactly as census::run_census over the
; DOS environment block (platform::EnvironmentBlock) and real-mode memory;
; each routine names the C++ function it mirrors.  The routines it shares
; with KVRLIST.COM come from VECTOR.INC and CHAIN.INC, laid down here one
; running on into the next; what DOS gives it is named in DOS.INC.
;
; What the program relies on and keeps to:
;   - at entry only CS = DS = ES = SS = the PSP's segment; SP is not
;     trusted (DOSBox sets FFFEh whatever the block's size, past the end of
;     a small one; FreeDOS the block's end), so the stack moves at once into
;     the PSP, below STACK_TOP, which every block holds; the direction flag
;     is cleared here, and every register and variable is set before it is
;     read (DOS zeroes no memory);
;   - FreeDOS's loader writes a frame of 24 bytes below the SP it gives,
;     and the word at it, before the first instruction: the file ends on a
;     paragraph in LOADER_FRAME bytes or more that nothing reads, so that
;     even in the smallest block DOS loads it into those writes miss
;     everything the census needs;
;   - ES stays the PSP's segment throughout, so that the string compares
;     find their constants at ES:DI and need no segment override (an 8086
;     drops an override on a REP string instruction that an interrupt
;     resumes);
;   - foreign memory is read a byte at a time wherever a word could
;     straddle offset FFFFh (an 8086 wraps there, a 386 faults);
;   - writes go only to the stack, in the PSP's FCBs and command tail
;     (which it never reads); interrupts stay enabled; the only service used
;     is INT 21h function 4Ch.

        CPU 8086
        BITS 16
        ORG 100h

%include "DOS.INC"
%include "VECTOR.INC"
%include "CHAIN.INC"

STACK_TOP       equ 100h        ; below it the command tail and the FCBs, and
                                ; from 38h down to the environment's segment
                                ; at 2Ch nothing the census or DOS reads
LOADER_FRAME    equ 26          ; the loader's frame and word, below the
                                ; block's end

; The census's walk is the walk alone: nothing to do at its steps.
%macro WALK_SECOND_ROUND 0
%endmacro
%macro HEADER_COUNTED 0
%endmacro

; mirrors census::census_main and census::run_census
;   runs the census and ends the process; never returns: the routines
;   below run on, one into the next, from select_service_vector to
;   walk_driver_chain
start:
        mov sp, STACK_TOP               ; before the first push: SS = CS
        cld
        ; and on into select_service_vector

; mirrors census::select_service_vector over platform::EnvironmentBlock
;   in:  DS = ES = the PSP's segment
;   out: on into vector_entry_address with BX = the service vector number
;   clobbers AX, CX, DX, SI, DI, BP, DS
;   runs on into find_vector_entry and parse_vector_value, which end on
;   into vector_entry_address
        ENVIRONMENT_TEXT
        FIND_VECTOR_ENTRY parse_vector_value.default
        ; and on into parse_vector_value at the value, with CX = 0

; mirrors census::parse_vector_value
;   in:  DS:SI the value text, DX = TEXT_SEGMENT_END, CX = 0
;   out: on into vector_entry_address with BX = the number's low 16 bits,
;        or DEFAULT_SERVICE_VECTOR when the text holds no number
;   clobbers AX, CX, DX, SI, DI, BP
parse_vector_value:
        SKIP_WHITE_SPACE
        READ_VECTOR_NUMBER
        jc .number_read
.default:                       ; census::select_service_vector's default
        mov bx, DEFAULT_SERVICE_VECTOR
.number_read:
        VECTOR_ENTRY_ADDRESS
        lds bx, [bx]                    ; DS:BX = the first handler
        ; and on into walk_driver_chain, which ends the process

        WALK_DRIVER_CHAIN census_exit, census_exit
        VISIT_HEADER census_exit
        CHAIN_LINK

; mirrors census::census_status and platform::end_process
;   in:  AL = the low byte of the total; never returns
census_exit:
        mov ah, DOS_TERMINATE
        int 21h

        TEXT_CURSOR

        VECTOR_ENTRY_NAME
        DRIVER_SIGNATURE
needed_end:

; Bytes that nothing reads, up to a whole paragraph: FreeDOS loads a .COM
; into a block as small as its PSP and its file's whole paragraphs (the
; file's last bytes past the block's end), so the file ends on a paragraph
; and the smallest block ends where it does, LOADER_FRAME bytes or more past
; needed_end.
NEEDED_END      equ needed_end - $$ + 100h      ; its offset, as a number
SMALLEST_TOP    equ ((NEEDED_END + LOADER_FRAME + 15) / 16) * 16
        times SMALLEST_TOP - NEEDED_END db 0
