/*
 * Builds the four Yes/No question boxes about a database server already on the machine, and walks
 * the decision table that turns the detected version tag and the user's answers into an
 * InstallRequest. DecideInstallRequest asks through the InstallerUi only the questions that the
 * tag calls for, in a fixed order. It returns nullopt as soon as an answer ends the installation,
 * so a declined run yields no request at all.
 */
#include "installer/server_decision.h"

namespace ov {
namespace {

// Opens the text of the two warning boxes, OtherSoftware and UnknownServer, so that they stand
// apart from the plain questions.
const std::string kAttentionBanner = "############# ATEN\u00c7\u00c3O ##################";

// Exact, case-sensitive comparison against two tags written with an underscore, such as "2_1".
bool IsOneOf(const std::string& tag, const char* a, const char* b) { return tag == a || tag == b; }

}  // namespace

DecisionQuestion QuestionOlderServer(const std::string& tag, const std::string& title) {
  return {DecisionQuestionId::OlderServer, "Firebird com vers\u00e3o inferior",
          "Existe o Firebird " + tag + " instalado. Para utilizar o sistema " + title +
              " \u00e9 necess\u00e1rio " +
              "ter o Firebird 2.1 ou superior instalado. Deseja remover a vers\u00e3o " + tag + ".",
          MessageIcon::Question};
}

DecisionQuestion QuestionOtherSoftware(const std::string& tag, const std::string& title) {
  return {DecisionQuestionId::OtherSoftware, "ATEN\u00c7\u00c3O",
          kAttentionBanner + "\r\nComo existe o Firebird " + tag +
              " instalado por outro software, pode ocorrer instabilidade na " +
              "utiliza\u00e7\u00e3o deste outro software. O sistema " + title +
              " funcionar\u00e1 corretamente. " + "Deseja continuar com a instala\u00e7\u00e3o?",
          MessageIcon::Exclamation};
}

// The product title is not used in this box's text; the parameter stays so that all four builders
// share one signature.
DecisionQuestion QuestionBelow30(const std::string& tag, const std::string& /*title*/) {
  return {DecisionQuestionId::Below30, "Firebird inferior a 3.0",
          "Existe o Firebird " + tag +
              " instalado. Para melhorar a performace do sistema utilizamos, o Firebird 3.0, " +
              "mas o sistema tamb\u00e9m funciona na vers\u00e3o " + tag +
              ".\r\nClique em (SIM) para remover a vers\u00e3o " + tag +
              " e instalar a vers\u00e3o 3.0 \r\nou \r\nClique em (N\u00c3O) para continuar com a "
              "vers\u00e3o " +
              tag + ".",
          MessageIcon::Question};
}

DecisionQuestion QuestionUnknownServer(const std::string& tag, const std::string& title) {
  return {DecisionQuestionId::UnknownServer, "ATEN\u00c7\u00c3O",
          kAttentionBanner + "\r\nJ\u00e1 existe uma vers\u00e3o de Firebird " + tag +
              " instalado por outro software. " +
              " CASO QUEIRA AJUDA, NOSSO SUPORTE TER\u00c1 O PRAZER EM AUXILIZAR, para isto entre "
              "em contato pelo "
              "WhatsApp, fone ou e-mail.\r\n Se avan\u00e7ar o sistema " +
              title + " ser\u00e1 instalado sem instala\u00e7\u00e3o de Firebird. " +
              "Deseja continuar com a instala\u00e7\u00e3o? ",
          MessageIcon::Exclamation};
}

std::optional<InstallRequest> DecideInstallRequest(bool server_present, const std::string& tag,
                                                   const std::string& title, InstallerUi& ui) {
  // Passes each question's id along with its text, so the UI can tell which question it is
  // showing.
  const auto ask = [&ui](const DecisionQuestion& q) {
    return ui.AskYesNo(q.Id, q.Caption, q.Text, q.Icon);
  };
  // With no server installed, no question is asked.
  if (!server_present) return InstallRequest{false, true, "3.0"};
  if (IsOneOf(tag, "1_5", "2_0")) {
    // Because of the &&, question B is asked only after a Yes to A. A No to either one declines
    // the whole installation.
    if (ask(QuestionOlderServer(tag, title)) && ask(QuestionOtherSoftware(tag, title))) {
      return InstallRequest{true, true, "3.0"};
    }
    return std::nullopt;
  }
  if (IsOneOf(tag, "2_1", "2_5")) {
    // Trace for tag "2_5": a No to C keeps the installed server and returns {false, false, "2.1"}
    // without asking B. A Yes to C followed by a Yes to B returns {true, true, "3.0"}, and a Yes
    // followed by a No declines.
    if (!ask(QuestionBelow30(tag, title))) return InstallRequest{false, false, "2.1"};
    if (ask(QuestionOtherSoftware(tag, title))) return InstallRequest{true, true, "3.0"};
    return std::nullopt;
  }
  // These two tags are taken as already suitable, so nothing is asked.
  if (IsOneOf(tag, "3_0", "cFb")) return InstallRequest{false, false, "3.0"};
  // Any other tag, an empty one included, gets the unknown-server warning. A Yes installs with
  // {false, false, "3.0"}.
  if (ask(QuestionUnknownServer(tag, title))) return InstallRequest{false, false, "3.0"};
  return std::nullopt;
}

}  // namespace ov
