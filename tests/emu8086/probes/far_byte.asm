; Exits with the byte at the segment and offset that the two words at the
; end of the program hold (the test patches them).
CPU 8086
ORG 100h
  mov es, [segment_to_read]
  mov bx, [offset_to_read]
  mov al, [es:bx]
  mov ah, 4Ch
  int 21h
offset_to_read: dw 0
segment_to_read: dw 0
