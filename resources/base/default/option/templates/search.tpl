{{HEADER}}
<div class="option-header">
	<a class="goback" href="option://meta/header-goback">{{HEADER_GOBACK_TEXT:h}}</a>
	<a class="client" href="option://meta/header-client">{{HEADER_CLIENT_TEXT:h}}</a>
	<h1 class="search-title">{{SEARCH_RESULT_TITLE_PREFIX:h}}{{SEARCH_RESULT_TITLE:h}}{{SEARCH_RESULT_TITLE_SUFFIX:h}}</h1>
	<p class="search-count">{{SEARCH_RESULT_NUM_PREFIX:h}}{{SEARCH_RESULT_NUM:h}}{{SEARCH_RESULT_NUM_SUFFIX:h}}</p>
	{{>OPTION_SEARCHBOX}}
</div>
<div class="option-search">
{{#CATEGORY_GROUPS}}
	<h2 class="category-heading {{CATEGORY_NEXT:h}}" id="heading-{{CATEGORY_ID:h}}" style="{{CATEGORY_HIDDEN:h}}">{{CATEGORY_NAME:h}}</h2>
	<div class="group" id="{{GROUP_ID:h}}">
		<p class="breadcrumb">{{GROUP_NAVI_BLOCK:h}} &gt; <a href="option://category/{{CATEGORY_ID:u}}#{{GROUP_ID:u}}">{{GROUP_NAVI_CATEGORY:h}}</a> &gt; {{GROUP_NAVI_GROUP:h}}</p>
{{>OPTION_TEMPLATE}}
	</div>
{{/CATEGORY_GROUPS}}
</div>
{{>OPTION_FOOTER}}
{{FOOTER}}
