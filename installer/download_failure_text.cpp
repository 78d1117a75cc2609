/*
 * Builds one Portuguese sentence for each DownloadCause, naming the server's host taken from the
 * URL, or the folder or file taken from the local path. Causes with no text of their own use the
 * component's Detail, else a generic sentence about an incomplete file. RetryCanHelp and
 * NeedsAMend sort causes into those a new attempt can cure and those that need something fixed
 * first; the two sets do not overlap.
 */
#include "installer/download_failure_text.h"

namespace ov {

std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t end = path.find_last_of('\\');
  // The trailing backslash is kept: "C:\tmp\x.exe" gives "C:\tmp\". A path with no backslash is
  // returned whole.
  return end == std::string::npos ? path : path.substr(0, end + 1);
}

std::string ServerErrorText(const DownloadResult& result) {
  // Gives "HTTP 503 Service Unavailable", or just "HTTP 503" when the reason phrase is empty.
  const std::string code = "HTTP " + std::to_string(result.HttpCode) +
                           (result.HttpReason.empty() ? "" : " " + result.HttpReason);
  // 404 alone gets a file-not-found wording; every other code uses the general one.
  if (result.HttpCode == 404) return "arquivo n\u00e3o encontrado no servidor (" + code + ").";
  return "o servidor respondeu com o erro " + code + ".";
}

}  // namespace

std::string DownloadFailureText(const DownloadResult& result, const std::string& url,
                                const std::string& path) {
  switch (result.Cause) {
    case DownloadCause::NameNotFound:
      return "o servidor " + HostOf(url) +
             " n\u00e3o foi encontrado. Verifique a conex\u00e3o com a internet.";
    case DownloadCause::ConnectionRefused:
      return "o servidor " + HostOf(url) + " recusou a conex\u00e3o.";
    case DownloadCause::Unreachable:
      return "n\u00e3o h\u00e1 caminho pela rede at\u00e9 o servidor " + HostOf(url) + ".";
    case DownloadCause::TimedOut:
      // Seconds is the time limit that ran out, not the time measured.
      return "o servidor " + HostOf(url) + " n\u00e3o respondeu em " +
             std::to_string(result.Seconds) + " segundos.";
    case DownloadCause::ServerError:
      return ServerErrorText(result);
    case DownloadCause::ConnectionCut:
      return "a conex\u00e3o foi interrompida antes do fim do arquivo.";
    case DownloadCause::DiskFull:
      return "n\u00e3o h\u00e1 espa\u00e7o livre no disco da pasta " + FolderOf(path) + ".";
    case DownloadCause::AccessDenied:
      return "sem permiss\u00e3o para gravar na pasta " + FolderOf(path) + ".";
    case DownloadCause::WriteFailed:
      return "n\u00e3o foi poss\u00edvel gravar o arquivo " + path + " (erro " +
             std::to_string(result.SystemError) + " do sistema).";
    case DownloadCause::FileInUse:
      return "o arquivo " + path + " est\u00e1 em uso por outro programa. Feche esse programa.";
    case DownloadCause::CertificateUntrusted:
      return "o certificado de seguran\u00e7a do servidor " + HostOf(url) +
             " n\u00e3o \u00e9 confi\u00e1vel. O download foi recusado para proteger este "
             "computador.";
    case DownloadCause::CertificateOutOfDate:
      return "o certificado de seguran\u00e7a do servidor " + HostOf(url) +
             " est\u00e1 vencido ou ainda n\u00e3o \u00e9 v\u00e1lido. Confira a data e a "
             "hora deste computador.";
    case DownloadCause::CertificateNameMismatch:
      return "o certificado de seguran\u00e7a apresentado n\u00e3o pertence ao servidor " +
             HostOf(url) + ". O download foi recusado para proteger este computador.";
    case DownloadCause::SecureConnectionFailed:
      return "n\u00e3o foi poss\u00edvel estabelecer uma conex\u00e3o segura (HTTPS) com o "
             "servidor " +
             HostOf(url) + ".";
    case DownloadCause::Rejected:
      return "o arquivo recebido n\u00e3o confere com a assinatura digital do fornecedor: os "
             "arquivos do servidor n\u00e3o correspondem aos que o fornecedor assinou. O arquivo "
             "foi descartado e nada dele foi executado.";
    case DownloadCause::None:
    case DownloadCause::Other:
      // None and Other have no text of their own and fall through to the fallback below.
      break;
  }
  // The component's own message takes precedence over the generic incomplete-file sentence.
  if (!result.Detail.empty()) return result.Detail;
  return "o arquivo " + path + " n\u00e3o foi recebido por completo.";
}

bool RetryCanHelp(DownloadCause cause) {
  // Only these two resume usefully, ConnectionCut from its ".part"; the others need a person.
  return cause == DownloadCause::ConnectionCut || cause == DownloadCause::TimedOut;
}

bool NeedsAMend(DownloadCause cause) {
  // Certificate, TLS and signature failures repeat on every run until mended; all other causes
  // return false.
  switch (cause) {
    case DownloadCause::CertificateUntrusted:
    case DownloadCause::CertificateOutOfDate:
    case DownloadCause::CertificateNameMismatch:
    case DownloadCause::SecureConnectionFailed:
    case DownloadCause::Rejected:
      return true;
    default:
      return false;
  }
}

}  // namespace ov
