# src/crypt: the garble and the security envelope in the core; the full program's
# decryption set-up and its external encryption module.
kov_sources(
  CORE
    envelope.cpp
    envelope_digest.cpp
    garble.cpp
    signature_transform.cpp
  FULL
    crypt_module.cpp
    decryption.cpp
)
