; Exits with 1 when SP is the last word of its block (FFFEh in a block of
; 64 KiB or more) over a zero word, as FreeDOS starts a .COM.  The zeros
; that fill the file to 1F0h bytes show the loader's frame below SP in a
; block of 30h paragraphs.
CPU 8086
ORG 100h
  xor al, al
  mov bx, [2]                   ; the top
  mov cx, cs
  sub bx, cx
  mov dx, 0FFFEh
  cmp bx, 1000h
  jae .compare
  mov cl, 4
  shl bx, cl
  lea dx, [bx-2]
.compare:
  cmp sp, dx
  jne .done
  mov bx, sp
  cmp word [bx], 0
  jne .done
  inc al
.done:
  mov ah, 4Ch
  int 21h
  times 1F0h - ($ - $$) db 0
