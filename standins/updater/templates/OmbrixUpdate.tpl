<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>update</title></head>
<body class="notify">
{{>INCLUDE_CLIENT}}
{{>INCLUDE_IPC}}
</body></html>
