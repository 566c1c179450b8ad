/*
 * Fills a single table of libcrypto function pointers at run time, so callers reach the library
 * through openssl_api() and not through symbols bound at program start. The first call runs
 * cargar(), which picks the library file names for the platform and looks up one exported function
 * after another; later calls hand back the same table. The table is constant once built, so
 * threads share it without locking. A failure leaves no table behind, and the exception goes to
 * whoever made the call.
 */
#include "infrastructure/security/api_openssl.h"

#include "infrastructure/bibliotecas/biblioteca_diferida.h"

namespace varnel {

namespace {

// Builds the table in a local and returns it after the last lookup. A missing function throws on
// the way, so no caller receives a half-filled table.
ApiOpenssl cargar() {
#ifdef Q_OS_WIN
    // Static, so the library object outlives this call: the table holds bare pointers into the
    // library and no handle that would keep it alive.
    static BibliotecaDiferida biblioteca("libcrypto", {"libcrypto-3-x64", "libcrypto-3"});
#else
    static BibliotecaDiferida biblioteca("libcrypto", {"libcrypto.so.3"});
#endif
    // The braces start every pointer as null, and nothing checks afterwards that all were filled.
    // A member added to ApiOpenssl therefore needs its own lookup below, or its first use calls
    // through null.
    ApiOpenssl a{};
    auto& b = biblioteca;
    // The pointer's type comes from the OpenSSL headers, but the name is plain text the compiler
    // cannot compare with it. It must be the exact exported name, so a macro from the headers will
    // not do.
    b.resolver(a.rand_bytes, "RAND_bytes");
    b.resolver(a.openssl_cleanse, "OPENSSL_cleanse");
    b.resolver(a.crypto_memcmp, "CRYPTO_memcmp");
    b.resolver(a.evp_encode_block, "EVP_EncodeBlock");
    b.resolver(a.evp_decode_block, "EVP_DecodeBlock");
    b.resolver(a.evp_sha256, "EVP_sha256");
    b.resolver(a.evp_digest, "EVP_Digest");
    b.resolver(a.evp_md_ctx_new, "EVP_MD_CTX_new");
    b.resolver(a.evp_md_ctx_free, "EVP_MD_CTX_free");
    b.resolver(a.evp_digest_init_ex, "EVP_DigestInit_ex");
    b.resolver(a.evp_digest_update, "EVP_DigestUpdate");
    b.resolver(a.evp_digest_final_ex, "EVP_DigestFinal_ex");
    b.resolver(a.hmac, "HMAC");
    b.resolver(a.evp_mac_fetch, "EVP_MAC_fetch");
    b.resolver(a.evp_mac_free, "EVP_MAC_free");
    b.resolver(a.evp_mac_ctx_new, "EVP_MAC_CTX_new");
    b.resolver(a.evp_mac_ctx_free, "EVP_MAC_CTX_free");
    b.resolver(a.evp_mac_init, "EVP_MAC_init");
    b.resolver(a.evp_mac_update, "EVP_MAC_update");
    b.resolver(a.evp_mac_final, "EVP_MAC_final");
    b.resolver(a.ossl_param_construct_utf8_string, "OSSL_PARAM_construct_utf8_string");
    b.resolver(a.ossl_param_construct_end, "OSSL_PARAM_construct_end");
    b.resolver(a.evp_aes_128_cbc, "EVP_aes_128_cbc");
    b.resolver(a.evp_aes_256_gcm, "EVP_aes_256_gcm");
    b.resolver(a.evp_cipher_ctx_new, "EVP_CIPHER_CTX_new");
    b.resolver(a.evp_cipher_ctx_free, "EVP_CIPHER_CTX_free");
    b.resolver(a.evp_cipher_ctx_ctrl, "EVP_CIPHER_CTX_ctrl");
    b.resolver(a.evp_cipher_init_ex, "EVP_CipherInit_ex");
    b.resolver(a.evp_cipher_update, "EVP_CipherUpdate");
    b.resolver(a.evp_cipher_final_ex, "EVP_CipherFinal_ex");
    b.resolver(a.evp_encrypt_init_ex, "EVP_EncryptInit_ex");
    b.resolver(a.evp_encrypt_update, "EVP_EncryptUpdate");
    b.resolver(a.evp_encrypt_final_ex, "EVP_EncryptFinal_ex");
    b.resolver(a.evp_decrypt_init_ex, "EVP_DecryptInit_ex");
    b.resolver(a.evp_decrypt_update, "EVP_DecryptUpdate");
    b.resolver(a.evp_decrypt_final_ex, "EVP_DecryptFinal_ex");
    b.resolver(a.err_get_error, "ERR_get_error");
    b.resolver(a.err_clear_error, "ERR_clear_error");
    b.resolver(a.err_error_string_n, "ERR_error_string_n");
    b.resolver(a.bio_new, "BIO_new");
    b.resolver(a.bio_s_mem, "BIO_s_mem");
    b.resolver(a.bio_new_mem_buf, "BIO_new_mem_buf");
    // Also serves bio_get_mem_data, whose header counterpart is a macro over this function.
    b.resolver(a.bio_ctrl, "BIO_ctrl");
    b.resolver(a.bio_free_all, "BIO_free_all");
    b.resolver(a.evp_pkey_q_keygen, "EVP_PKEY_Q_keygen");
    b.resolver(a.evp_pkey_get_base_id, "EVP_PKEY_get_base_id");
    b.resolver(a.evp_pkey_free, "EVP_PKEY_free");
    b.resolver(a.pem_read_bio_privatekey, "PEM_read_bio_PrivateKey");
    b.resolver(a.pem_write_bio_pkcs8privatekey, "PEM_write_bio_PKCS8PrivateKey");
    b.resolver(a.pem_read_bio_x509, "PEM_read_bio_X509");
    b.resolver(a.pem_write_bio_x509_req, "PEM_write_bio_X509_REQ");
    b.resolver(a.x509_free, "X509_free");
    b.resolver(a.x509_check_private_key, "X509_check_private_key");
    b.resolver(a.x509_name_add_entry_by_txt, "X509_NAME_add_entry_by_txt");
    b.resolver(a.x509_req_new, "X509_REQ_new");
    b.resolver(a.x509_req_free, "X509_REQ_free");
    b.resolver(a.x509_req_get_subject_name, "X509_REQ_get_subject_name");
    b.resolver(a.x509_req_set_version, "X509_REQ_set_version");
    b.resolver(a.x509_req_set_pubkey, "X509_REQ_set_pubkey");
    b.resolver(a.x509_req_sign, "X509_REQ_sign");
    b.resolver(a.cms_sign, "CMS_sign");
    b.resolver(a.cms_add1_signer, "CMS_add1_signer");
    b.resolver(a.cms_final, "CMS_final");
    b.resolver(a.i2d_cms_bio, "i2d_CMS_bio");
    b.resolver(a.cms_contentinfo_free, "CMS_ContentInfo_free");
    return a;
}

}  // namespace

// Initialisation of a local static is thread-safe: when several threads make the first call
// together, one loads and the others wait for it.
const ApiOpenssl& openssl_api() {
    // A failed load is tried again on the next call.
    static const ApiOpenssl api = cargar();
    return api;
}

}  // namespace varnel
