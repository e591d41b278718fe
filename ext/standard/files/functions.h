// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// copy.cpp
void fn_copy(Call& call);

// csv.cpp
void fn_fgetcsv(Call& call);

// directories.cpp
void fn_opendir(Call& call);
void fn_dir(Call& call);
void fn_closedir(Call& call);
void fn_rewinddir(Call& call);
void fn_readdir(Call& call);
void fn_chdir(Call& call);
void fn_getcwd(Call& call);

// file_system.cpp
void fn_mkdir(Call& call);
void fn_rmdir(Call& call);
void fn_unlink(Call& call);
void fn_rename(Call& call);
void fn_chmod(Call& call);
void fn_touch(Call& call);
void fn_chown(Call& call);
void fn_chgrp(Call& call);
void fn_tempnam(Call& call);
void fn_umask(Call& call);
void fn_realpath(Call& call);

// handles.cpp
void fn_fopen(Call& call);
void fn_tmpfile(Call& call);
void fn_fclose(Call& call);
void fn_rewind(Call& call);
void fn_ftell(Call& call);
void fn_fseek(Call& call);
void fn_set_file_buffer(Call& call);
void fn_flock(Call& call);
void fn_ftruncate(Call& call);

// meta_tags.cpp
void fn_get_meta_tags(Call& call);

// status.cpp
void fn_clearstatcache(Call& call);
void fn_fileperms(Call& call);
void fn_fileinode(Call& call);
void fn_filesize(Call& call);
void fn_fileowner(Call& call);
void fn_filegroup(Call& call);
void fn_fileatime(Call& call);
void fn_filemtime(Call& call);
void fn_filectime(Call& call);
void fn_filetype(Call& call);
void fn_is_writable(Call& call);
void fn_is_readable(Call& call);
void fn_is_executable(Call& call);
void fn_file_exists(Call& call);
void fn_is_file(Call& call);
void fn_is_dir(Call& call);
void fn_is_link(Call& call);
void fn_stat(Call& call);
void fn_lstat(Call& call);
void fn_fstat(Call& call);
void fn_disk_total_space(Call& call);
void fn_disk_free_space(Call& call);

// transfers.cpp
void fn_feof(Call& call);
void fn_fgetc(Call& call);
void fn_fgets(Call& call);
void fn_fgetss(Call& call);
void fn_fscanf(Call& call);
void fn_fread(Call& call);
void fn_fwrite(Call& call);
void fn_fflush(Call& call);
void fn_fpassthru(Call& call);
void fn_readfile(Call& call);
void fn_file(Call& call);

}  // namespace kiv
