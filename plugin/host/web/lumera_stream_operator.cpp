/*
 * Follows one request from construction to its completed state and gives the browser's saved file
 * a name that the plug-in controls. streamAsFile records that name, then signalCompleted settles
 * it and raises the completed flag that readers on other threads test first. The kept files of all
 * records share one temporary folder, made on first use under g_keptLock and removed by
 * dropKeptFiles.
 */
#include "web/lumera_stream_operator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "model/MediaInformation.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> LumeraStreamOperator::LumeraStreamOperatorCount{0};

// Turns a null address into an empty one and delegates, so the live-record counter goes up once
// per object.
LumeraStreamOperator::LumeraStreamOperator(const char* url, uint32_t requestId, bool cached,
                                           bool seekable, bool preview, uint32_t secondId,
                                           _eLUMERA_DATA_MIMETYPE kind)
    : LumeraStreamOperator(url ? url : "", requestId, cached, seekable, preview, secondId,
                           std::string(), kind) {}

LumeraStreamOperator::LumeraStreamOperator(std::string url, uint32_t requestId, bool cached,
                                           bool seekable, bool preview, uint32_t secondId,
                                           std::string itemId, _eLUMERA_DATA_MIMETYPE kind)
    : m_requestId(requestId),
      m_preview(preview),
      m_secondId(secondId),
      m_kind(kind),
      m_itemId(std::move(itemId)),
      m_url(std::move(url)),
      m_cached(cached),
      m_seekable(seekable) {
  ++LumeraStreamOperatorCount;
}

LumeraStreamOperator::~LumeraStreamOperator() {
  closeStream();
  delete m_information;
  --LumeraStreamOperatorCount;
}

int32_t LumeraStreamOperator::writeStream(NPStream*, int32_t offset, int32_t length, void*) {
  // A length of 0 means the size is unknown, so no progress is computed; previews skip it too.
  // With a total of 200000, offset 30000 and length 20000 give 0.25.
  const int32_t total = static_cast<int32_t>(m_length);
  if (!m_preview && total > 0) {
    m_progress = static_cast<float>((static_cast<double>(offset) + length) / total);
  }
  // Answering the full length tells the browser that all bytes were consumed. They are not stored
  // here, since the content arrives as a file through streamAsFile.
  return length;
}

namespace {

// The process's folder of kept files and what lies in it.
std::mutex g_keptLock;
std::string g_keptFolder;
std::vector<std::string> g_keptFiles;
// Stays as it is when dropKeptFiles empties the folder, so a number is not used twice within the
// process.
unsigned long g_keptCount = 0;

bool copyFile(const char* from, const std::string& to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    // A short write counts as a failure, so a truncated picture is removed below and not kept.
    ok = got > 0 && write(out, buffer, static_cast<size_t>(got)) == got;
  }
  close(in);
  if (out >= 0) close(out);
  if (!ok) unlink(to.c_str());
  return ok;
}

// A name of the plug-in's own for the browser's file: a hard link where the
// folders share a file system, else a copy; empty when neither works.
std::string keepFile(const char* fileName) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (g_keptFolder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nplumera-XXXXXX";
    // mkdtemp replaces the X characters in place, hence the writable pointer. The folder is
    // remembered only on success, so a later call tries again.
    if (!mkdtemp(&pattern[0])) return std::string();
    g_keptFolder = pattern;
  }
  const std::string kept = g_keptFolder + "/" + std::to_string(++g_keptCount);
  if (link(fileName, kept.c_str()) != 0 && !copyFile(fileName, kept)) return std::string();
  g_keptFiles.push_back(kept);
  return kept;
}

}  // namespace

void LumeraStreamOperator::streamAsFile(NPStream*, const char* fileName) {
  if (!fileName) return;
  const std::string kept = keepFile(fileName);
  // The browser's own name is the fallback when neither a link nor a copy could be made.
  m_fileName = kept.empty() ? fileName : kept;
}

void LumeraStreamOperator::dropKeptFiles() {
  std::lock_guard<std::mutex> lock(g_keptLock);
  for (const std::string& file : g_keptFiles) unlink(file.c_str());
  g_keptFiles.clear();
  // rmdir removes only an empty folder, so the files have to go first.
  if (!g_keptFolder.empty()) rmdir(g_keptFolder.c_str());
  g_keptFolder.clear();
}

void LumeraStreamOperator::signalCompleted(bool success) {
  // A file the browser saved before the transfer failed is not the picture.
  if (!success) m_fileName.clear();
  // Comes after the last change to m_fileName, because a reader that sees the flag reads the name
  // without a lock.
  setCompleted(true);
  closeStream();
}

int LumeraStreamOperator::closeStream() {
  if (m_stream) {
    m_open = false;
    m_stream = nullptr;
  }
  return 0;
}

void LumeraStreamOperator::completeWithFile(const std::string& fileName) {
  m_fileName = fileName;
  setCompleted(true);
}

void LumeraStreamOperator::setMediaInformation(orbilan::gallery::MediaInformation* information) {
  delete m_information;
  m_information = information;
}

}  // namespace Npapi
}  // namespace Orbilan
