; Reads FFFF:01A8, which an 8086 finds at linear 00198h.
CPU 8086
ORG 100h
  mov ax, 0FFFFh
  mov ds, ax
  mov al, [01A8h]
  mov ah, 4Ch
  int 21h
