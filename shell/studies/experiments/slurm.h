// Slurm job arrays: the batch script whose tasks each run one slice of a batch,
// and its submission. Nothing here goes through a shell: the extra options of
// sbatch become lines of the script that sbatch itself reads, and the program's
// arguments are quoted so that the script's shell takes them as plain words.
#pragma once

#include <string>
#include <vector>

namespace nuv::exp {

// Splits "extra sbatch options" into words at blanks; single and double quotes
// group words and are removed; nothing is expanded. Exception for an unclosed
// quote, a line end or a NUL byte, or a first word that is not an option.
std::vector<std::string> SplitOptions(const std::string& text);

// A word quoted for a POSIX shell: 'it'\''s'.
std::string ShellQuoted(const std::string& word);

// A word of an #SBATCH line as sbatch reads it: in double quotes, with a
// backslash before every double quote and backslash, so that blanks, quotes
// and '#' stay part of the word.
std::string SbatchWord(const std::string& word);

// A file name as a Slurm file name pattern that means just that file: every
// '%' doubled. Exception for a backslash, which would turn the patterns off.
std::string SlurmFilePattern(const std::string& fileName);

struct JobArray {
  std::string jobName;
  int tasks = 1;
  std::vector<std::string> sbatchOptions;  // each one "#SBATCH" line
  std::string logPattern;                  // --output of every task, a Slurm pattern
  // The command of every task, before "--task $SLURM_ARRAY_TASK_ID --tasks N".
  std::vector<std::string> command;
  std::string comment = "Each task of the array runs one slice of the batch.";  // above the command
};

// The script. Exception when a name, option or argument holds a line end or
// another control character.
std::string SbatchScript(const JobArray& a);

// Runs `sbatch --parsable SCRIPT` without a shell; returns the job id.
// Exception with sbatch's own message when it fails or is not installed.
std::string SubmitScript(const std::string& script, const std::vector<std::string>& extraArgs = {});

// "1-3,7,9-10" from sorted whole numbers.
std::string Ranges(const std::vector<long>& sorted);

}  // namespace nuv::exp
