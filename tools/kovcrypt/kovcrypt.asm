; kovcrypt.asm -- KOVCRYPT.COM, the standard encryption module (encryption version 2).
;
; A flat image loaded at offset 256 of its own segment and entered far at the offset
; stored after the marker text, with DS = ES = SS = its segment and CX:DX = the far
; address of the caller's request block. It ends with a far jump to the request's
; return address. Request fields (offsets): 0 function, 2 byte count, 4 data address,
; 8 password address, 12 header stamp, 16 modifier, 20 result, 22 return address.
;
; The cipher is RC4 keyed with password + stamp + modifier, the first 768 key-stream
; bytes dropped. It transforms bytes one at a time, so any split of a member into
; calls gives the same result, and encrypting and decrypting are the same XOR.
; The state (the permutation and its two indices) stays in the segment between calls,
; after the image and below the stack. 8086 code: it runs on any processor.

        cpu     8086
        bits    16
        org     256

FUNCTION        equ 0
BYTE_COUNT      equ 2
DATA_ADDRESS    equ 4
PASSWORD        equ 8
HEADER_STAMP    equ 12
MODIFIER        equ 16
RESULT          equ 20
RETURN_ADDRESS  equ 22

VERSION         equ 2           ; what function 1 answers
KEY_LIMIT       equ 250         ; password characters used (the key buffer holds 256)
DROPPED         equ 3           ; key-stream bytes dropped after keying, in 256s

        jmp     short entry
marker: db      "Signature to search", 0
        dw      entry

entry:  mov     [request], dx
        mov     [request + 2], cx
        mov     es, cx
        mov     di, dx
        mov     ax, [es:di + FUNCTION]
        cmp     ax, 1
        je      start_key
        cmp     ax, 2
        je      transform
        cmp     ax, 3
        je      transform
finish: les     di, [request]
        jmp     far [es:di + RETURN_ADDRESS]

; Functions 2 and 3: the data bytes XORed with the key stream, in place.
transform:
        mov     cx, [es:di + BYTE_COUNT]
        les     di, [es:di + DATA_ADDRESS]
        call    xor_stream
        jmp     finish

; Function 1: the key is the password (up to KEY_LIMIT characters), the stamp's
; four bytes and the modifier's low byte.
start_key:
        push    es
        les     si, [es:di + PASSWORD]
        xor     bx, bx
.password:
        mov     al, [es:si]
        or      al, al
        jz      .stamp
        mov     [key + bx], al
        inc     si
        inc     bx
        cmp     bx, KEY_LIMIT
        jb      .password
.stamp: pop     es
        mov     ax, [es:di + HEADER_STAMP]
        mov     [key + bx], ax
        mov     ax, [es:di + HEADER_STAMP + 2]
        mov     [key + bx + 2], ax
        mov     al, [es:di + MODIFIER]
        mov     [key + bx + 4], al
        add     bx, 5
        mov     [key_length], bx

        ; The permutation starts as the identity, then each entry is swapped with
        ; one the key chooses.
        xor     si, si
.identity:
        mov     ax, si
        mov     [permutation + si], al
        inc     si
        cmp     si, 256
        jb      .identity
        xor     si, si          ; i
        xor     dx, dx          ; j (DH stays 0)
        xor     di, di          ; key index
.mix:   mov     al, [permutation + si]
        add     dl, al
        add     dl, [key + di]
        inc     di
        cmp     di, [key_length]
        jb      .swap
        xor     di, di
.swap:  mov     bx, dx
        mov     ah, [permutation + bx]
        mov     [permutation + bx], al
        mov     [permutation + si], ah
        inc     si
        cmp     si, 256
        jb      .mix
        xor     ax, ax
        mov     [stream_i], ax
        mov     [stream_j], ax

        ; The first key-stream bytes tell most about the key: run them into the key
        ; buffer, which is not needed any more.
        mov     ax, ds
        mov     es, ax
        mov     bp, DROPPED
.drop:  mov     di, key
        mov     cx, 256
        call    xor_stream
        dec     bp
        jnz     .drop

        les     di, [request]
        mov     word [es:di + RESULT], VERSION
        jmp     finish

; XORs CX bytes at ES:DI with the next bytes of the key stream.
xor_stream:
        jcxz    .done
        mov     si, [stream_i]
        mov     dx, [stream_j]
        xor     bh, bh
.next:  inc     si
        and     si, 255
        mov     al, [permutation + si]
        add     dl, al
        mov     bx, dx
        mov     ah, [permutation + bx]
        mov     [permutation + bx], al
        mov     [permutation + si], ah
        add     al, ah
        mov     bl, al
        mov     al, [permutation + bx]
        xor     [es:di], al
        inc     di
        loop    .next
        mov     [stream_i], si
        mov     [stream_j], dx
.done:  ret

        section .bss
request:        resw    2
stream_i:       resw    1
stream_j:       resw    1
key_length:     resw    1
permutation:    resb    256
key:            resb    256
