#pragma once
// Blocking fetches of the update service that the application core runs on its own threads:
// the model server list, the update-log addresses, a device's model folder and a whole file.
// Each makes at most three attempts, each with a fresh request and a local event loop. The document
// fetches take an optional stop flag: once raised, the running request is abandoned, no further
// attempt is made and the result is empty. Every attempt keeps to its TransferLimits: documents
// to TransferLimits::Document() (a few MiB, a deadline), the whole file to 64 MiB and the lowest
// file rate; an attempt that breaks them fails.

#include <atomic>
#include <string>
#include <vector>

#include <QString>

#include "src/base/update/TransferLimits.h"

class UpdateTaskManager;

// The largest file DownloadFileSync takes.
constexpr qint64 kSyncFileMaxBytes = 64LL * 1024 * 1024;

// The model download servers of the address document ("urls" of the module "models").
std::vector<std::string> FetchUrlList(const std::string& url, const std::atomic<bool>* stop = nullptr,
                                      const TransferLimits& limits = TransferLimits::Document());
// The update-log addresses for `language` ("en" when it has none); on a read document also the
// current version text and the promotion addresses.
std::vector<std::string> FetchServerAddressList(const std::string& url, const std::string& language,
                                                std::string* curVersion,
                                                std::vector<std::string>* promotionUrls,
                                                const std::atomic<bool>* stop = nullptr,
                                                const TransferLimits& limits = TransferLimits::Document());
// The model folder listed for `deviceKey` in serverUrl + folder + "/config.json"; empty when none.
QString FetchDeviceModelUrl(const QString& serverUrl, const QString& folder, const QString& deviceKey,
                            const std::atomic<bool>* stop = nullptr,
                            const TransferLimits& limits = TransferLimits::Document());
// Fetches `url` into `localPath` (parent folders made). The file is replaced atomically and only
// by a complete 200/206 answer of at most 64 MiB matching its "Content-Length"; a failure keeps
// the old file. An announced length over the limit is refused before the body is read, and the
// reader keeps no more than a small buffer ahead of the limit. The body is held once: its room is
// made when the head arrives, never grown by reallocation.
bool DownloadFileSync(const QString& url, const QString& localPath,
                      const TransferLimits& limits = TransferLimits::File(kSyncFileMaxBytes));
// Whether a process whose executable's file name (else its "comm") equals exeName, ignoring
// case, runs; `path` is not compared.
bool IsProcessRunning(const QString& path, const QString& exeName);
// Fills the manager's module server lists from the address document at `url`; true when a
// document was read. The manager's request_cancel ends it (false unless a document was read).
bool RunUpgradeProgramTasks(UpdateTaskManager* manager, const QString& url,
                            const TransferLimits& limits = TransferLimits::Document());
