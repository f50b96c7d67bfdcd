# src/crypt: the garble and the security envelope in the core; the full program's
# decryption set-up and its external encryption module. The envelope digest's byte
# loop is C on the host and runs in the 386's registers on DOS: sixteen bytes a
# round in KOVSFXV, one in KOVSFX, where the bytes of the unrolled form do not fit.
kov_sources(
  CORE
    envelope.cpp
    envelope_digest.cpp
    garble.cpp
    signature_transform.cpp
  HOST
    envelope_digest_bytes.cpp
  DOS_FULL
    envelope_digest_bytes_386_unrolled.cpp
  DOS_COMPACT
    envelope_digest_bytes_386.cpp
  FULL
    crypt_module.cpp
    decryption.cpp
)
