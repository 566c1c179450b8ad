#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace varnel {

// The libcrypto functions this program calls, taken from the library on first use (the program
// does not load it at start). Names the headers define as macros are reached through the
// function behind them (see the helpers at the end).
struct ApiOpenssl {
    // Random bytes and memory.
    decltype(&::RAND_bytes) rand_bytes;
    decltype(&::OPENSSL_cleanse) openssl_cleanse;
    decltype(&::CRYPTO_memcmp) crypto_memcmp;

    // Base64 blocks.
    decltype(&::EVP_EncodeBlock) evp_encode_block;
    decltype(&::EVP_DecodeBlock) evp_decode_block;

    // Digests and MACs.
    decltype(&::EVP_sha256) evp_sha256;
    decltype(&::EVP_Digest) evp_digest;
    decltype(&::EVP_MD_CTX_new) evp_md_ctx_new;
    decltype(&::EVP_MD_CTX_free) evp_md_ctx_free;
    decltype(&::EVP_DigestInit_ex) evp_digest_init_ex;
    decltype(&::EVP_DigestUpdate) evp_digest_update;
    decltype(&::EVP_DigestFinal_ex) evp_digest_final_ex;
    decltype(&::HMAC) hmac;
    decltype(&::EVP_MAC_fetch) evp_mac_fetch;
    decltype(&::EVP_MAC_free) evp_mac_free;
    decltype(&::EVP_MAC_CTX_new) evp_mac_ctx_new;
    decltype(&::EVP_MAC_CTX_free) evp_mac_ctx_free;
    decltype(&::EVP_MAC_init) evp_mac_init;
    decltype(&::EVP_MAC_update) evp_mac_update;
    decltype(&::EVP_MAC_final) evp_mac_final;
    decltype(&::OSSL_PARAM_construct_utf8_string) ossl_param_construct_utf8_string;
    decltype(&::OSSL_PARAM_construct_end) ossl_param_construct_end;

    // Ciphers.
    decltype(&::EVP_aes_128_cbc) evp_aes_128_cbc;
    decltype(&::EVP_aes_256_gcm) evp_aes_256_gcm;
    decltype(&::EVP_CIPHER_CTX_new) evp_cipher_ctx_new;
    decltype(&::EVP_CIPHER_CTX_free) evp_cipher_ctx_free;
    decltype(&::EVP_CIPHER_CTX_ctrl) evp_cipher_ctx_ctrl;
    decltype(&::EVP_CipherInit_ex) evp_cipher_init_ex;
    decltype(&::EVP_CipherUpdate) evp_cipher_update;
    decltype(&::EVP_CipherFinal_ex) evp_cipher_final_ex;
    decltype(&::EVP_EncryptInit_ex) evp_encrypt_init_ex;
    decltype(&::EVP_EncryptUpdate) evp_encrypt_update;
    decltype(&::EVP_EncryptFinal_ex) evp_encrypt_final_ex;
    decltype(&::EVP_DecryptInit_ex) evp_decrypt_init_ex;
    decltype(&::EVP_DecryptUpdate) evp_decrypt_update;
    decltype(&::EVP_DecryptFinal_ex) evp_decrypt_final_ex;

    // Errors.
    decltype(&::ERR_get_error) err_get_error;
    decltype(&::ERR_clear_error) err_clear_error;
    decltype(&::ERR_error_string_n) err_error_string_n;

    // Memory BIOs.
    decltype(&::BIO_new) bio_new;
    decltype(&::BIO_s_mem) bio_s_mem;
    decltype(&::BIO_new_mem_buf) bio_new_mem_buf;
    decltype(&::BIO_ctrl) bio_ctrl;
    decltype(&::BIO_free_all) bio_free_all;

    // Keys, certificates and requests.
    decltype(&::EVP_PKEY_Q_keygen) evp_pkey_q_keygen;
    decltype(&::EVP_PKEY_get_base_id) evp_pkey_get_base_id;
    decltype(&::EVP_PKEY_free) evp_pkey_free;
    decltype(&::PEM_read_bio_PrivateKey) pem_read_bio_privatekey;
    decltype(&::PEM_write_bio_PKCS8PrivateKey) pem_write_bio_pkcs8privatekey;
    decltype(&::PEM_read_bio_X509) pem_read_bio_x509;
    decltype(&::PEM_write_bio_X509_REQ) pem_write_bio_x509_req;
    decltype(&::X509_free) x509_free;
    decltype(&::X509_check_private_key) x509_check_private_key;
    decltype(&::X509_NAME_add_entry_by_txt) x509_name_add_entry_by_txt;
    decltype(&::X509_REQ_new) x509_req_new;
    decltype(&::X509_REQ_free) x509_req_free;
    decltype(&::X509_REQ_get_subject_name) x509_req_get_subject_name;
    decltype(&::X509_REQ_set_version) x509_req_set_version;
    decltype(&::X509_REQ_set_pubkey) x509_req_set_pubkey;
    decltype(&::X509_REQ_sign) x509_req_sign;

    // CMS signatures.
    decltype(&::CMS_sign) cms_sign;
    decltype(&::CMS_add1_signer) cms_add1_signer;
    decltype(&::CMS_final) cms_final;
    decltype(&::i2d_CMS_bio) i2d_cms_bio;
    decltype(&::CMS_ContentInfo_free) cms_contentinfo_free;

    // BIO_get_mem_data: the bytes of a memory BIO and their count.
    long bio_get_mem_data(BIO* bio, char** datos) const { return bio_ctrl(bio, BIO_CTRL_INFO, 0, datos); }
    // EVP_RSA_gen: a new RSA key of `bits` bits.
    EVP_PKEY* evp_rsa_gen(unsigned int bits) const {
        return evp_pkey_q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    }
};

// Loads libcrypto once; throws std::runtime_error when the library or one of its functions is
// missing (tried again on the next call).
const ApiOpenssl& openssl_api();

}  // namespace varnel
