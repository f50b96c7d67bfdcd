; bios_ticks.asm -- TICKS.COM for unpack-timing: prints the BIOS clock's tick count
; (18.2 a second; its low word) in decimal.
        org 100h
        xor ax, ax
        mov es, ax
        mov ax, [es:46Ch]
        mov bx, 10
        xor cx, cx
.digit:
        xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .digit
.print:
        pop dx
        add dl, '0'
        mov ah, 0x02
        int 0x21
        loop .print
        ret
