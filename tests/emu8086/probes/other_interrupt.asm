; Calls the video BIOS.
CPU 8086
ORG 100h
  int 10h
  mov ax, 4C00h
  int 21h
