<table class="site-list blacklist">
{{#SITEUPDATES_BLACK_LIST_ITEMS}}<tr id="blacklist-{{INDEX:h}}"><td class="title">{{SITE_TITLE:h}}</td><td class="url">{{SITE_URL:h}}</td><td class="feed">{{RSS_URL:h}}</td></tr>
{{/SITEUPDATES_BLACK_LIST_ITEMS}}</table>
