; A boot sector that leaves a PC as a memory manager such as EMM386 does:
; the CPU in V86 mode with paging on, DOS's first megabyte mapped one to one
; but for the page at linear D0000h, which comes from physical 200000h (as
; upper memory comes from extended memory).  Through that page the V86 task
; sees a driver of 33 units at D000:0000, hooked on INT 66h, linking to what
; the vector held before (the BIOS's entry); physical D0000h holds no header.
; The V86 task writes "K" to the debug console (port E9h, which the TSS's
; I/O bitmap lets it use) and then waits in a loop (HLT is not for V86 code),
; interrupts off.
;
;   nasm -f bin -o v86_paging.img v86_paging.asm
        CPU 386
        BITS 16
        ORG 7C00h

%include "boot.inc"
%include "header.inc"

CODE32          EQU 08h
DATA32          EQU 10h
TSS_SELECTOR    EQU 18h
PAGE_DIRECTORY  EQU 20000h
PAGE_TABLE      EQU 21000h
TSS             EQU 22000h
TSS_IO_MAP      EQU 104         ; the I/O bitmap, ports 0-255, then FFh
TSS_LIMIT       EQU TSS_IO_MAP + 32
RING0_STACK     EQU 9000h
V86_STACK       EQU 7000h
UPPER_PAGE      EQU 0D0000h     ; linear
MOVED_PAGE      EQU 200000h     ; physical
PAGE_USER_RW    EQU 7           ; present, writable, user
CR0_PE          EQU 1
CR0_PG          EQU 80000000h
EFLAGS_V86      EQU 23002h      ; VM, IOPL 3, IF clear

start:
        BOOT_SECTOR_START
        lgdt [gdt_descriptor]
        mov eax, cr0
        or al, CR0_PE
        mov cr0, eax
        jmp CODE32:protected

        BITS 32
protected:
        mov ax, DATA32
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov esp, RING0_STACK
        call map_first_4mib
        call set_up_tss
        mov eax, PAGE_DIRECTORY
        mov cr3, eax
        mov eax, cr0
        or eax, CR0_PG
        mov cr0, eax
        call put_upper_header
        ; into V86 mode: IRET to a frame with VM set
        push dword 0                    ; GS
        push dword 0                    ; FS
        push dword 0                    ; DS
        push dword 0                    ; ES
        push dword 0                    ; SS
        push dword V86_STACK            ; ESP
        push dword EFLAGS_V86
        push dword 0                    ; CS
        push dword v86_task             ; EIP
        iretd

; Linear 0-4 MiB one to one, but UPPER_PAGE from MOVED_PAGE.  Clobbers EAX,
; ECX, EDI.
map_first_4mib:
        mov edi, PAGE_TABLE
        mov eax, PAGE_USER_RW
        mov ecx, 1024
.page:  stosd
        add eax, 1000h
        loop .page
        mov dword [PAGE_TABLE + (UPPER_PAGE >> 12) * 4], MOVED_PAGE | PAGE_USER_RW
        mov edi, PAGE_DIRECTORY
        mov eax, PAGE_TABLE | PAGE_USER_RW
        stosd
        xor eax, eax
        mov ecx, 1023
        rep stosd
        ret

; The TSS: the ring-0 stack, and an I/O bitmap that opens ports 0-255.
; Clobbers EAX, ECX, EDI.
set_up_tss:
        mov edi, TSS
        xor eax, eax
        mov ecx, (TSS_LIMIT + 4) / 4
        rep stosd
        mov dword [TSS + 4], RING0_STACK        ; ESP0
        mov dword [TSS + 8], DATA32             ; SS0
        mov word [TSS + 102], TSS_IO_MAP
        mov byte [TSS + TSS_LIMIT], 0FFh
        mov ax, TSS_SELECTOR
        ltr ax
        ret

; The 33-unit header at linear UPPER_PAGE, hooked on the vector.  Clobbers
; EAX, ECX, ESI, EDI.
put_upper_header:
        mov edi, UPPER_PAGE
        mov eax, [SERVICE_ENTRY]
        mov [edi + HEADER_LINK], eax
        mov byte [edi + HEADER_UNITS], 33
        add edi, HEADER_SIGN
        mov esi, signature
        mov ecx, SIGNATURE_SIZE
        rep movsb
        mov dword [SERVICE_ENTRY], (UPPER_PAGE >> 4) << 16     ; D000:0000
        ret

        BITS 16
v86_task:
        mov al, 'K'
        out 0E9h, al
.wait:  jmp .wait

        SIGNATURE_BYTES

        align 8
gdt:    dq 0
        dq 00CF9A000000FFFFh            ; CODE32: flat, 4 GiB
        dq 00CF92000000FFFFh            ; DATA32: flat, 4 GiB
        dw TSS_LIMIT, TSS & 0FFFFh      ; TSS_SELECTOR: a 32-bit TSS
        db (TSS >> 16) & 0FFh, 89h, 0, TSS >> 24
gdt_end:
gdt_descriptor:
        dw gdt_end - gdt - 1
        dd gdt

        BOOT_SECTOR_END
