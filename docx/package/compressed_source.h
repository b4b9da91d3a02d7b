// A libzip source of bytes compressed already, which libzip writes into a new archive as they
// are, compressing nothing: the large parts deflated on every processor and the parts copied
// from the template.
#pragma once

#include <zip.h>

#include <memory>

namespace docx {

// The bytes and what the new archive's directory records of them. Failures set error.
class CompressedBytes {
 public:
  virtual ~CompressedBytes() = default;
  virtual bool Open(zip_error_t& error) = 0;
  // Up to length bytes into out; 0 at the end, -1 on failure.
  virtual zip_int64_t Read(char* out, zip_uint64_t length, zip_error_t& error) = 0;
  virtual void Close() = 0;
  // The sizes, the method and the CRC (and the date, where there is one) into stat.
  virtual bool Stat(zip_stat_t& stat, zip_error_t& error) = 0;
};

// A source for archive over the bytes, which it owns from then on; nullptr when libzip cannot
// make it.
zip_source_t* CompressedSource(zip_t* archive, std::unique_ptr<CompressedBytes> bytes);

}  // namespace docx
