; Writes a driver header of 5 units at offset 8000h of its own segment, then
; exits with 5, as a census would that found it there.
CPU 8086
ORG 100h
  cld
  mov di, 8000h + 14
  mov si, signature
  mov cx, 10
  rep movsb
  mov byte [8000h + 13], 5
  mov ax, 4C05h
  int 21h
signature: db "KVR DRIVER"
