/*
 * Ties OpenSSL types to their release functions in the table from openssl_api(). The function is a
 * template argument, so the deleter holds no state and looks it up when it runs; unique_ptr skips
 * it for null.
 */
#pragma once

#include <memory>

#include "infrastructure/security/api_openssl.h"

namespace varnel {

// Owning pointers for OpenSSL objects, freed by the library's own function.
template <class T, auto ApiOpenssl::*Liberar>
struct LiberarOpenssl {
    void operator()(T* p) const { (openssl_api().*Liberar)(p); }
};
using BioPtr = std::unique_ptr<BIO, LiberarOpenssl<BIO, &ApiOpenssl::bio_free_all>>;
using ClavePtr = std::unique_ptr<EVP_PKEY, LiberarOpenssl<EVP_PKEY, &ApiOpenssl::evp_pkey_free>>;
using X509Ptr = std::unique_ptr<X509, LiberarOpenssl<X509, &ApiOpenssl::x509_free>>;
using X509ReqPtr = std::unique_ptr<X509_REQ, LiberarOpenssl<X509_REQ, &ApiOpenssl::x509_req_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, LiberarOpenssl<CMS_ContentInfo, &ApiOpenssl::cms_contentinfo_free>>;

}  // namespace varnel
