#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace varnel {

// Owning pointers for OpenSSL objects, freed by the library's own function.
template <class T, void (*Liberar)(T*)>
struct LiberarOpenssl {
    void operator()(T* p) const { Liberar(p); }
};
using BioPtr = std::unique_ptr<BIO, LiberarOpenssl<BIO, BIO_free_all>>;
using ClavePtr = std::unique_ptr<EVP_PKEY, LiberarOpenssl<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, LiberarOpenssl<X509, X509_free>>;
using X509ReqPtr = std::unique_ptr<X509_REQ, LiberarOpenssl<X509_REQ, X509_REQ_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, LiberarOpenssl<CMS_ContentInfo, CMS_ContentInfo_free>>;

}  // namespace varnel
