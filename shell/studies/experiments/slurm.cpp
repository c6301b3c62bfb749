/*
 * Writes the batch script of a job array and hands it to sbatch. SbatchScript quotes by two
 * different rules, because sbatch reads the #SBATCH lines and the shell reads the exec line:
 * SbatchWord serves the first, ShellQuoted the second. SubmitScript starts sbatch as a child
 * process and takes the job id from its standard output. SplitOptions breaks option text into
 * words, and Ranges shortens a list of numbers.
 */
#include "slurm.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stypes.h"

extern char** environ;

namespace nuv::exp {

std::vector<std::string> SplitOptions(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word at all: '' between blanks yields an empty word, two
  // blanks in a row yield nothing.
  bool inWord = false;
  char quote = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\0')
      throw Exception("--sbatch: the options must not hold a line end or NUL byte");
    // Inside quotes only the same quote character ends the group; the other kind, blanks and
    // backslashes are taken literally.
    if (quote) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) throw Exception("--sbatch: a quote is not closed");
  if (inWord) words.push_back(word);
  // Only the first word is checked, since a later one may be the value of the option before it, as
  // in "-p short".
  if (!words.empty() && (words[0].empty() || words[0][0] != '-'))
    throw Exception("--sbatch: '" + words[0].substr(0, 40) + "' is not an option");
  return words;
}

std::string ShellQuoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

namespace {

// Refuses a word the script cannot hold safely: a line end would end the
// #SBATCH line or the command, and no other control character belongs in a
// file name or an option.
void RequirePrintable(const std::string& word, const char* what) {
  // Bytes of 0x80 and above, as in UTF-8 names, are negative where char is signed; the cast lets
  // them pass.
  for (const char c : word)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw Exception(std::string(what) + " '" + word.substr(0, 80) +
                      "' holds a line end or another control character; the batch script cannot hold it");
}

}  // namespace

std::string SbatchWord(const std::string& word) {
  std::string q = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string SlurmFilePattern(const std::string& fileName) {
  if (fileName.find('\\') != std::string::npos)
    throw Exception("'" + fileName.substr(0, 80) +
                    "' holds a backslash, which turns off Slurm's file name patterns: choose a folder without one");
  std::string p;
  // Meant for literal names only: a %a that Slurm should fill in would become %%a and lose its
  // meaning.
  for (char c : fileName) {
    if (c == '%') p += '%';
    p += c;
  }
  return p;
}

std::string SbatchScript(const JobArray& a) {
  RequirePrintable(a.jobName, "The job name");
  RequirePrintable(a.logPattern, "The log file name");
  for (const std::string& o : a.sbatchOptions) RequirePrintable(o, "The sbatch option");
  for (const std::string& w : a.command) RequirePrintable(w, "The argument");
  std::string s = "#!/bin/sh\n";
  s += "#SBATCH --job-name=" + SbatchWord(a.jobName) + "\n";
  // Slurm includes both ends, so 4 tasks give 0-3, the same numbering from 0 that Gather uses.
  s += "#SBATCH --array=0-" + std::to_string(a.tasks - 1) + "\n";
  s += "#SBATCH --ntasks=1\n";
  s += "#SBATCH --output=" + SbatchWord(a.logPattern) + "\n";
  // These lines must come before the command, because sbatch stops looking for options at the
  // first one.
  for (const std::string& o : a.sbatchOptions) s += "#SBATCH " + SbatchWord(o) + "\n";
  RequirePrintable(a.comment, "The comment");
  // With exec the program replaces the shell, so its exit status is that of the script.
  s += "\n# " + a.comment + "\nexec";
  for (const std::string& w : a.command) s += " " + ShellQuoted(w);
  // Double quotes let the shell fill in the task number; ShellQuoted would pass the variable's
  // name as text.
  s += " --task \"$SLURM_ARRAY_TASK_ID\" --tasks " + std::to_string(a.tasks) + "\n";
  return s;
}

std::string SubmitScript(const std::string& script, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"sbatch", "--parsable"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  args.push_back(script);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the child is started.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw Exception(std::string("sbatch: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "sbatch", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never report the end of
  // the output.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw Exception(std::string("Cannot start sbatch: ") + std::strerror(rc));
  }
  std::string text;
  char buf[256];
  ssize_t n;
  // An interrupted read is tried again. Reading to the end before waiting keeps the child from
  // blocking on a full pipe.
  while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Exception("sbatch failed (its message is above)");
  // --parsable prints "jobid" or "jobid;cluster".
  const size_t end = text.find_first_of(";\n");
  // "123;cluster" gives "123"; with neither separator present, the whole text is returned.
  return text.substr(0, end);
}

std::string Ranges(const std::vector<long>& v) {
  std::string s;
  // Each round takes one unbroken stretch from i to j. A lone number is written without a dash,
  // and an empty list gives an empty string.
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
    if (!s.empty()) s += ",";
    s += std::to_string(v[i]);
    if (j > i) s += "-" + std::to_string(v[j]);
    i = j + 1;
  }
  return s;
}

}  // namespace nuv::exp
