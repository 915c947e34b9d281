; Exits with the direction flag (bit 10) in AL bit 2.
CPU 8086
ORG 100h
  pushf
  pop ax
  mov al, ah
  and al, 4
  mov ah, 4Ch
  int 21h
