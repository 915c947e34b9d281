; KVRDRV.EXE: KVRDRV.COM's code in an EXE that asks DOS for a small block,
; so that LOADHIGH (LH) can put it in upper memory; a .COM asks for the
; largest free block, which is conventional memory.
;
; The load image is KVRDRV.COM byte for byte.  DOS loads an EXE's image at
; PSP + 10h, which is PSP:0100h, where a .COM would stand; the initial CS
; and SS of FFF0h (relocated: PSP + 10h - 10h) make CS = SS = the PSP, as
; for a .COM, and the code runs unchanged.  The block holds the image and
; EXTRA_PARAGRAPHS more: room for KVRDRV's headers (it refuses more than
; fit) and its stack at the top.

        cpu     8086

EXTRA_PARAGRAPHS equ    80h             ; 2 KiB past the image
IMAGE_PARAGRAPHS equ    (image_end - image + 15) / 16

header:
        db      'MZ'
        dw      (image_end - header) % 512      ; bytes in the last page
        dw      (image_end - header + 511) / 512 ; pages, the last one counted
        dw      0                       ; no relocations
        dw      (image - header) / 16   ; header paragraphs
        dw      EXTRA_PARAGRAPHS        ; least extra memory
        dw      EXTRA_PARAGRAPHS        ; most extra memory: no more
        dw      0FFF0h                  ; SS: the PSP
        dw      100h + (IMAGE_PARAGRAPHS + EXTRA_PARAGRAPHS) * 16 ; SP: the block's top
        dw      0                       ; checksum, unused
        dw      100h                    ; IP
        dw      0FFF0h                  ; CS: the PSP
        dw      1Ch                     ; relocation table, empty
        dw      0                       ; not an overlay
        align   16, db 0
image:
        incbin  "KVRDRV.COM"
image_end:
