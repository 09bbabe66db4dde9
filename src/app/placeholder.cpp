// Window helpers live in this folder.
