; Exits with the byte at ES:BX plus the displacement that the word at the
; end of the program holds (the test patches it), where ES:BX is what
; INT 21h function 52h returns.
CPU 8086
ORG 100h
  mov ah, 52h
  int 21h
  add bx, [displacement]
  mov al, [es:bx]
  mov ah, 4Ch
  int 21h
displacement: dw 0
